/*
 * Drives a collection view in a window through reloads, taps and scrolling, and checks which cells
 * exist, which items are selected and where the flow layout puts them. One helper object acts as
 * data source and delegate at once: a test shapes the content through its public fields and later
 * reads back the selections and request counts it recorded. The fixture wires everything together
 * but loads nothing, so a test sets its item counts, spacings or insets first and then calls
 * reloadData. After a later change of offset or inset, layoutIfNeeded runs before frames and cells
 * are read.
 */
#include "platform/ui/collection_view.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/window.hpp"

namespace platform {
namespace {

class Items : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  // One section of five items makes two rows in the fixture's layout, three items and then two.
  std::vector<std::size_t> itemsPerSection{5};
  std::vector<IndexPath> selections;
  std::vector<IndexPath> deselections;
  std::set<IndexPath> noHighlight;
  std::map<std::size_t, double> lineSpacing;       // by section
  std::map<std::size_t, double> interitemSpacing;  // by section
  // Goes up once per request from the view. Calling cellForItem on the collection itself only
  // looks up an existing cell and leaves this count alone.
  int cellRequests = 0;

  std::size_t numberOfSections(CollectionView&) override { return itemsPerSection.size(); }
  std::size_t numberOfItems(CollectionView&, std::size_t section) override {
    // There is no bounds check, so this relies on the view asking only for sections below
    // numberOfSections.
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
    // Only the height matters here: the width of 0 still gives a header as wide as the collection.
    return Size{0, 30};
  }
  void didSelectItem(CollectionView&, const IndexPath& path) override {
    selections.push_back(path);
  }
  void didDeselectItem(CollectionView&, const IndexPath& path) override {
    deselections.push_back(path);
  }
  bool shouldHighlightItem(CollectionView&, const IndexPath& path) override {
    return noHighlight.count(path) == 0;
  }
  // A section missing from the map yields nullopt, which leaves the layout's own spacing in force.
  // A stored 0 is different: it is a real answer and closes the gap.
  std::optional<double> minimumLineSpacingForSection(CollectionView&, std::size_t s) override {
    const auto it = lineSpacing.find(s);
    return it == lineSpacing.end() ? std::nullopt : std::optional(it->second);
  }
  std::optional<double> minimumInteritemSpacingForSection(CollectionView&, std::size_t s) override {
    const auto it = interitemSpacing.find(s);
    return it == interitemSpacing.end() ? std::nullopt : std::optional(it->second);
  }
};

class CollectionViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window::create(Rect::make(0, 0, 320, 480));
    window->makeKeyAndVisible();
    auto layout = std::make_shared<CollectionViewFlowLayout>();
    // Three items and two gaps take 3 * 100 + 2 * 10 = 320, exactly the collection's width, so any
    // narrowing pushes the third item to the next row.
    layout->itemSize = Size{100, 100};
    layout->minimumInteritemSpacing = 10;
    layout->minimumLineSpacing = 10;
    layout->sectionInset = EdgeInsets{0, 0, 0, 0};
    collection = std::make_shared<CollectionView>(Rect::make(0, 0, 320, 480), layout);
    window->addSubview(collection);
    items = std::make_shared<Items>();
    collection->setDataSource(items);
    collection->setCollectionDelegate(items);
    // Both identifiers have to be registered before the first reload, because Items dequeues by
    // these names and an unknown one ends the process.
    collection->registerClass([] { return std::make_shared<CollectionViewCell>(); }, "item");
    collection->registerSupplementaryClass(
        [] { return std::make_shared<CollectionReusableView>(); },
        CollectionView::elementKindSectionHeader, "header");
  }

  // Declared first, so it is built before the window and views and destroyed after them.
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
  // Holding the cell lets the last check compare identity: item 0 must keep the same object, not
  // get an equal new one.
  const auto untouched = collection->cellForItem({0, 0});
  collection->reloadItems({{0, 3}});
  EXPECT_EQ(items->cellRequests, 6);
  EXPECT_EQ(collection->cellForItem({0, 0}), untouched);
}

TEST_F(CollectionViewTest, ATapSelectsOneItemAtATime) {
  collection->reloadData();
  window->tap(Point{50, 80});    // item 0
  // Item 4 covers x 110 to 210 and y 140 to 240. Selecting it drops item 0 from the selected set
  // and clears its cell, while the log keeps both taps.
  window->tap(Point{160, 180});  // item 4 (second row, middle)
  EXPECT_EQ(items->selections, (std::vector<IndexPath>{{0, 0}, {0, 4}}));
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::set<IndexPath>{{0, 4}}));
  EXPECT_FALSE(collection->cellForItem({0, 0})->isSelected());
  EXPECT_TRUE(collection->cellForItem({0, 4})->isSelected());
}

TEST_F(CollectionViewTest, OnlyItemsNearTheScreenHaveCells) {
  items->itemsPerSection = {1000};
  collection->reloadData();
  // 480 points high plus one screen ahead: rows of 110 starting at 30 -> 9 rows of 3 items.
  const std::size_t cellsAtTop = collection->cellCount();
  // Rows start at 30 + 110 * k. The ninth starts at 910, inside the 960 points covered, and the
  // tenth at 1020, outside.
  EXPECT_EQ(cellsAtTop, 27u);
  EXPECT_EQ(items->cellRequests, 27);
  EXPECT_NE(collection->cellForItem({0, 0}), nullptr);
  EXPECT_EQ(collection->cellForItem({0, 500}), nullptr);
  // Visible cells are those meeting the bounds (rows starting below 480 are only ahead).
  EXPECT_EQ(collection->visibleCells().size(), 15u);

  // This reference keeps the cell alive, so no new cell can take its address and a match in the
  // loop below means real reuse.
  const auto first = collection->cellForItem({0, 0});
  // Item 300 opens row 100 at y = 30 + 110 * 100 = 11030, just below the new top edge of 11000.
  collection->setContentOffset(Point{0, 110 * 100});
  collection->layoutIfNeeded();
  EXPECT_EQ(collection->cellForItem({0, 0}), nullptr);
  ASSERT_NE(collection->cellForItem({0, 300}), nullptr);
  // Allows one extra row of three, since the offset need not line up with the rows.
  EXPECT_LE(collection->cellCount(), cellsAtTop + 3);
  // The first cells went back to the queue and serve the new rows.
  bool reused = false;
  for (std::size_t row = 250; row < 330; ++row)
    reused |= collection->cellForItem({0, row}) == first;
  EXPECT_TRUE(reused);
}

TEST_F(CollectionViewTest, ReloadingItemsTouchesOnlyItemsWithCells) {
  items->itemsPerSection = {100};
  collection->reloadData();
  const int before = items->cellRequests;
  // Item 90 is in row 30 at y 3330, far past 960. Item 20, used below, is in row 6 at y 690: off
  // screen but within the part prepared ahead.
  collection->reloadItems({{0, 90}});  // far below: no cell, nothing asked
  EXPECT_EQ(items->cellRequests, before);
  EXPECT_EQ(collection->cellForItem({0, 90}), nullptr);
  collection->reloadItems({{0, 20}});  // one screen ahead: has a cell, asked again
  EXPECT_EQ(items->cellRequests, before + 1);
}

TEST_F(CollectionViewTest, MultipleSelectionTogglesByTouchButNotInCode) {
  collection->setAllowsMultipleSelection(true);
  collection->reloadData();
  window->tap(Point{50, 80});   // item 0
  window->tap(Point{160, 80});  // item 1
  window->tap(Point{50, 80});   // item 0 again: deselected
  EXPECT_EQ(items->selections, (std::vector<IndexPath>{{0, 0}, {0, 1}}));
  EXPECT_EQ(items->deselections, (std::vector<IndexPath>{{0, 0}}));
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::set<IndexPath>{{0, 1}}));
  EXPECT_FALSE(collection->cellForItem({0, 0})->isSelected());

  // Changes made in code alter the selected set but are not reported, so both logs keep their
  // earlier sizes.
  collection->selectItem({0, 2}, true);
  collection->deselectItem({0, 1}, false);
  EXPECT_EQ(items->selections.size(), 2u);
  EXPECT_EQ(items->deselections.size(), 1u);
  EXPECT_EQ(collection->indexPathsForSelectedItems(), (std::set<IndexPath>{{0, 2}}));
}

TEST_F(CollectionViewTest, AnItemThatMayNotHighlightIgnoresTouches) {
  items->noHighlight = {{0, 0}};
  collection->reloadData();
  // The touch is held open here because a highlight would show only while the finger is down.
  // After a whole tap the check would pass either way.
  const auto touch = window->beginTouch(Point{50, 80});
  EXPECT_FALSE(collection->cellForItem({0, 0})->isHighlighted());
  window->endTouch(touch);
  EXPECT_TRUE(items->selections.empty());
  EXPECT_TRUE(collection->indexPathsForSelectedItems().empty());
}

TEST_F(CollectionViewTest, SpacingPerSectionAndInsetsShapeTheLayout) {
  items->itemsPerSection = {4, 4};
  items->lineSpacing = {{1, 30}};
  items->interitemSpacing = {{1, 0}};
  collection->setContentInset(EdgeInsets{0, 10, 0, 10});  // 300 points wide to fill
  collection->reloadData();
  const auto& layout = *collection->layout();
  // Section 0 keeps the layout's 10/10: two items per row in 300 points.
  EXPECT_EQ(layout.frameForItem({0, 1}), Rect::make(110, 30, 100, 100));
  EXPECT_EQ(layout.frameForItem({0, 2}), Rect::make(0, 140, 100, 100));
  // Section 1: no gap between items (three per row), 30 between rows.
  // Section 0 ends at 240 (header 30 and two rows); its header puts section 1 at 270.
  EXPECT_EQ(layout.frameForItem({1, 2}), Rect::make(200, 270, 100, 100));
  // The first row of section 1 ends at 370, and its own line spacing of 30 puts the next at 400.
  EXPECT_EQ(layout.frameForItem({1, 3}), Rect::make(0, 400, 100, 100));

  // A new width takes effect at the next layout pass once the layout is invalidated.
  collection->setContentInset(EdgeInsets{0, 10, 0, 110});
  // The insets now leave 320 - 10 - 110 = 200 points, less than the 210 two items need, so item 1
  // drops to a second row.
  collection->invalidateLayout();
  collection->layoutIfNeeded();
  EXPECT_EQ(layout.frameForItem({0, 1}), Rect::make(0, 140, 100, 100));
}

TEST_F(CollectionViewTest, TheBackgroundViewFillsTheBoundsBehindTheItems) {
  auto background = View::create();
  collection->setBackgroundView(background);
  collection->reloadData();
  // Scrolling moves the origin of the bounds to y 40, so a background placed once at the top would
  // no longer match. Layout has to move it along.
  collection->setContentOffset(Point{0, 40});
  collection->layoutIfNeeded();
  EXPECT_EQ(background->frame(), collection->bounds());
  EXPECT_EQ(collection->subviews().front(), background);
  EXPECT_FALSE(background->isUserInteractionEnabled());
}

TEST_F(CollectionViewTest, DequeuingAnUnregisteredIdentifierStops) {
  // The call runs in a child process that must die, and its error output must match the pattern,
  // so the message has to name the identifier.
  EXPECT_DEATH(collection->dequeueReusableCell("nobody", {0, 0}), "nobody");
}

}  // namespace
}  // namespace platform
