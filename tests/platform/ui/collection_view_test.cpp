#include "platform/ui/collection_view.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

class Items : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  std::vector<std::size_t> itemsPerSection{5};
  std::vector<IndexPath> selections;
  int cellRequests = 0;

  std::size_t numberOfSections(CollectionView&) override { return itemsPerSection.size(); }
  std::size_t numberOfItems(CollectionView&, std::size_t section) override {
    return itemsPerSection[section];
  }
  std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& view,
                                                  const IndexPath& path) override {
    ++cellRequests;
    return view.dequeueReusableCell("item", path);
  }
  std::shared_ptr<CollectionReusableView> viewForSupplementaryElement(
      CollectionView& view, const std::string& kind, const IndexPath& path) override {
    return view.dequeueReusableSupplementaryView(kind, "header", path);
  }
  std::optional<Size> referenceSizeForHeader(CollectionView&, std::size_t) override {
    return Size{0, 30};
  }
  void didSelectItem(CollectionView&, const IndexPath& path) override {
    selections.push_back(path);
  }
};

class CollectionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    layout->itemSize = Size{100, 100};
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 10;
    layout->sectionInset = EdgeInsets{0, 0, 0, 0};
    collection = std::make_shared<CollectionView>(Rect::make(0, 0, 320, 480), layout);
    window->addSubview(collection);
    items = std::make_shared<Items>();
    collection->setDataSource(items);
    collection->setCollectionDelegate(items);
    collection->registerClass([] { return std::make_shared<CollectionViewCell>(); }, "item");
    collection->registerSupplementaryClass(
        [] { return std::make_shared<CollectionReusableView>(); },
        CollectionView::elementKindSectionHeader, "header");
  }

  testing::TaskEnvironment env;
  std::shared_ptr<Window> window;
  std::shared_ptr<CollectionView> collection;
  std::shared_ptr<Items> items;
};

TEST_F(CollectionViewTest, FlowLayoutFillsRowsThenWraps) {
  collection->reloadData();
  const auto& layout = *collection->layout();
  // header 0..30; three items of 100 with 10 between fit 320; the fourth wraps.
  EXPECT_EQ(layout.headerFrame(0), Rect::make(0, 0, 320, 30));
  EXPECT_EQ(layout.frameForItem({0, 0}), Rect::make(0, 30, 100, 100));
  EXPECT_EQ(layout.frameForItem({0, 2}), Rect::make(220, 30, 100, 100));
  EXPECT_EQ(layout.frameForItem({0, 3}), Rect::make(0, 140, 100, 100));
  EXPECT_EQ(collection->contentSize().height, 240);  // 30 + 100 + 10 + 100
  ASSERT_NE(collection->headerView(0), nullptr);
  EXPECT_EQ(collection->headerView(0)->superview(), collection);
}

TEST_F(CollectionViewTest, ReloadingChosenItemsAsksOnlyForThem) {
  collection->reloadData();
  EXPECT_EQ(items->cellRequests, 5);
  const auto untouched = collection->cellForItem({0, 0});
  collection->reloadItems({{0, 3}});
  EXPECT_EQ(items->cellRequests, 6);
  EXPECT_EQ(collection->cellForItem({0, 0}), untouched);
}

TEST_F(CollectionViewTest, ATapSelectsOneItemAtATime) {
  collection->reloadData();
  window->tap(Point{50, 80});    // item 0
  window->tap(Point{160, 180});  // item 4 (second row, middle)
  EXPECT_EQ(items->selections, (std::vector<IndexPath>{{0, 0}, {0, 4}}));
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::set<IndexPath>{{0, 4}}));
  EXPECT_FALSE(collection->cellForItem({0, 0})->isSelected());
  EXPECT_TRUE(collection->cellForItem({0, 4})->isSelected());
}

TEST_F(CollectionViewTest, DequeuingAnUnregisteredIdentifierStops) {
  EXPECT_DEATH(collection->dequeueReusableCell("nobody", {0, 0}), "nobody");
}

}  // namespace
}  // namespace platform
