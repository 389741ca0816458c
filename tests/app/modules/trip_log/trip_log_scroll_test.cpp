// The trip log scrolled through many trips with their preview files: the decoded previews stay
// within the cache's byte budget, the previews of the cards a scroll brings are decoded between
// frames rather than in the frame that shows them, and a card never shows a picture its trip no
// longer has.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "app/modules/trip_log/trip_log_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/storage/saved_routes_fakes.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {
namespace {

constexpr double kPhoneScale = 3;
constexpr double kScrollTestFirstTrip = 700'000'000;

class ScrollTestKilometres final : public trellium::IUnitsSettings {
 public:
  trellium::Units speedUnitType() const override { return trellium::Units::km; }
};

/// Never asked: every trip comes with its preview file.
class ScrollTestNoRenderer final : public IRoutePreviewRenderer {
 public:
  void render(const trellium::RoutePtr&, platform::Size, Completion completion) override {
    completion(RoutePreviewError{"not drawn in the test"});
  }
};

/// The real helper over the test's folders, counting the preview files read.
class CountingPreviews final : public IRoutePreviewsHelper {
 public:
  explicit CountingPreviews(std::shared_ptr<RoutePreviewsHelper> helper)
      : helper_(std::move(helper)) {}

  void createFoldersIfNeeded() override { helper_->createFoldersIfNeeded(); }
  void renderAndSaveImage(const trellium::RoutePtr& route,
                          std::function<void(StoredPreviewResult)> completion) override {
    helper_->renderAndSaveImage(route, std::move(completion));
  }
  void loadAllPreviews(std::function<void(RoutePreviews)> completion) override {
    helper_->loadAllPreviews(std::move(completion));
  }
  std::optional<std::string> readPreview(const std::string& identifier) const override {
    ++reads;
    return helper_->readPreview(identifier);
  }
  PreviewImage decodePreview(std::string_view png) const override {
    return helper_->decodePreview(png);
  }
  void deletePreview(std::uint64_t routeID) override { helper_->deletePreview(routeID); }

  mutable std::atomic<int> reads = 0;

 private:
  std::shared_ptr<RoutePreviewsHelper> helper_;
};

class TripLogScrollTest : public storage_test::StoreFixture {
 protected:
  ~TripLogScrollTest() override {
    window.reset();
    screen.reset();
    service.reset();
  }

  /// `trips` saved trips, an hour apart, each with a phone-sized preview file (the same
  /// picture) at `scale` pixels a point, and the trip log on a phone's screen showing them.
  void open(int trips, double scale = kPhoneScale) {
    loadSynchronously();
    const platform::Size size = RoutePreviewsHelper::previewSize(true, {390, 844});
    auto helper = std::make_shared<RoutePreviewsHelper>(
        logger, std::make_shared<ScrollTestNoRenderer>(),
        RoutePreviewsHelper::Folders{documents / "private", documents / "shared"}, size, scale,
        inlineWork());
    previews = std::make_shared<CountingPreviews>(helper);
    helper->createFoldersIfNeeded();
    const std::string png = platform::Image::blank(static_cast<int>(size.width * scale),
                                                   static_cast<int>(size.height * scale), scale)
                                ->encodePNG();
    savedStorage->saveTogether([&] {
      for (int i = 0; i < trips; ++i) {
        auto trip = storage_test::route(kScrollTestFirstTrip + i * 3600.0);
        trip->setName("Trip " + std::to_string(i));
        savedStorage->saveRoute(*trip);
        // Unsynced: a thousand disk flushes on a busy machine took minutes, and nothing here
        // outlives a power loss.
        ASSERT_TRUE(platform::files::writeAtomically(
            documents / "private" / RoutePreviewsHelper::fileName(trip->routeID()), png, 0666,
            platform::files::Durability::unsynced));
      }
    });
    drain();
    service = SavedRoutesService::create(savedStorage, provider, previews,
                                         std::make_shared<FakeAnalytics>(), logger, env.runLoop(),
                                         inlineWork());
    service->reloadRoutes();
    env.runUntilIdle();

    screen = TripLogViewController::make({service, provider, units, screenEnvironment.value()}, {},
                                         {}, {}, {});
    window = screenEnvironment.makeWindow();
    window->setRootViewController(std::make_shared<platform::NavigationController>(screen));
    window->makeKeyAndVisible();
    settle();
  }

  static platform::AsyncExecutor inlineWork() {
    return [](std::function<void()> work) { work(); };
  }

  /// Lets what the last frame queued run: the previews decoded ahead among it.
  void settle() {
    env.runUntilIdle();
    window->layoutIfNeeded();
  }

  /// One frame's scroll by `screens` (negative: up) and its layout; the preview files the frame
  /// itself read. False once the offset no longer moves.
  bool scrollFrame(double screens, int& readsInFrame) {
    auto& log = *screen->collectionView;
    const platform::Point before = log.contentOffset();
    const int reads = previews->reads;
    log.setContentOffset(log.clampedOffset({before.x, before.y + screens * log.bounds().height()}));
    window->layoutIfNeeded();
    readsInFrame = previews->reads - reads;
    return log.contentOffset().y != before.y;
  }

  /// The visible cards.
  std::vector<std::shared_ptr<TripLogCollectionCell>> visibleCards() const {
    std::vector<std::shared_ptr<TripLogCollectionCell>> cards;
    for (const auto& cell : screen->collectionView->visibleCells()) {
      if (auto card = std::dynamic_pointer_cast<TripLogCollectionCell>(cell)) {
        cards.push_back(card);
      }
    }
    return cards;
  }

  /// The visible card showing `name`, if any.
  std::shared_ptr<TripLogCollectionCell> visibleCard(const std::string& name) const {
    for (const auto& card : visibleCards()) {
      if (card->tripDateLabel->text() == name) return card;
    }
    return nullptr;
  }

  std::shared_ptr<trellium::UnitsProvider> units = std::make_shared<trellium::UnitsProvider>(
      std::make_shared<ScrollTestKilometres>(), platform::Locale("en_US"));
  std::shared_ptr<CountingPreviews> previews;
  std::shared_ptr<SavedRoutesService> service;
  testing::FakeScreenEnvironment screenEnvironment{platform::DeviceProfile::phone()};
  std::shared_ptr<TripLogViewController> screen;
  std::shared_ptr<platform::Window> window;
};

// A screen a frame down a thousand trips and back up, the previews decoded ahead between
// frames: every visible card shows its picture in the frame it appears, no frame after the
// first reads a preview file, and the decoded pictures never pass the byte budget.
TEST_F(TripLogScrollTest, AThousandTripsDownAndBackStayWithinTheBudgetAndDecodeAhead) {
  // At one pixel a point: the cache, its budget and the decodes ahead behave alike at any scale,
  // and a sanitized run on a busy machine decodes a ninth of the pixels.
  open(1000, 1);
  const RoutePreviewCache& cache = service->previewCache();
  // The fingerprints of the known previews come on top of the decoded pixels.
  const std::size_t bound = cache.byteBudget() + 64 * 1024;
  EXPECT_LE(bound, 64u * 1000 * 1000);
  std::size_t frames = 0;
  std::size_t peak = 0;
  for (const double direction : {1.0, -1.0}) {
    SCOPED_TRACE(direction > 0 ? "down" : "up");
    int reads = 0;
    while (scrollFrame(direction, reads)) {
      ++frames;
      EXPECT_EQ(reads, 0) << "frame " << frames << " decoded a preview it shows";
      for (const auto& card : visibleCards()) {
        EXPECT_NE(card->mapImageView.lock()->image(), nullptr)
            << card->tripDateLabel->text() << " shows no picture in frame " << frames;
      }
      settle();
      peak = std::max(peak, cache.residentBytes());
      ASSERT_LE(cache.residentBytes(), bound) << "frame " << frames;
    }
  }
  EXPECT_GT(frames, 300u);                  // the whole list went by, both ways
  EXPECT_GT(peak, cache.byteBudget() / 2);  // the budget is what bounds it, not a short list
}

// Jumping back to a screen seen a little earlier, in one frame, finds its pictures decoded;
// one far beyond the budget's reach still shows them in that frame, decoded there.
TEST_F(TripLogScrollTest, AJumpBackWithinTheBudgetDecodesNothingAndFartherStillShows) {
  open(200);
  int reads = 0;
  for (int step = 0; step < 12; ++step) {
    ASSERT_TRUE(scrollFrame(1, reads));
    settle();
  }
  struct Jump {
    const char* name;
    double screens;
    bool decodes;
  } jumps[] = {{"two screens back", -2, false}, {"ten screens back", -10, true}};
  for (const Jump& jump : jumps) {
    SCOPED_TRACE(jump.name);
    ASSERT_TRUE(scrollFrame(jump.screens, reads));
    EXPECT_EQ(reads > 0, jump.decodes);
    ASSERT_FALSE(visibleCards().empty());
    for (const auto& card : visibleCards()) {
      EXPECT_NE(card->mapImageView.lock()->image(), nullptr) << card->tripDateLabel->text();
    }
    settle();
  }
}

// A trip deleted while its preview was being decoded ahead, and a renamed trip: the list shows
// neither the deleted picture nor the old name, and the renamed trip keeps its picture.
TEST_F(TripLogScrollTest, DeletedAndRenamedTripsAreNotServedStale) {
  open(40);
  int reads = 0;
  // The frame queues the next screen's decodes; the deletion comes before they run.
  ASSERT_TRUE(scrollFrame(1, reads));
  const auto& listed = service->routes();
  ASSERT_GT(listed.size(), 20u);
  const auto doomed = listed[15];
  const auto renamed = listed[7];
  const std::string doomedName = doomed->name();
  service->remove(doomed);
  drain();
  settle();
  EXPECT_EQ(service->previewImage(doomed->routeID()), nullptr);
  EXPECT_FALSE(platform::files::exists(documents / "private" /
                                       RoutePreviewsHelper::fileName(doomed->routeID())));

  const PreviewImage before = service->previewImage(renamed->routeID());
  ASSERT_NE(before, nullptr);
  auto copy = storage_test::route(renamed->creationTime());
  copy->setName("Renamed");
  service->update(copy);
  drain();
  screen->dataSource().reload();
  settle();

  bool renamedShown = false;
  for (const double screens : {-1.0, -1.0, 1.0, 1.0, 1.0}) {
    for (const auto& card : visibleCards()) {
      EXPECT_NE(card->tripDateLabel->text(), doomedName);
      EXPECT_NE(card->tripDateLabel->text(), renamed->name());
    }
    if (auto card = visibleCard("Renamed")) {
      renamedShown = true;
      EXPECT_EQ(card->mapImageView.lock()->image(), before);  // the same picture, not reloaded
    }
    scrollFrame(screens, reads);
    settle();
  }
  EXPECT_TRUE(renamedShown);
}

}  // namespace
}  // namespace korvane
