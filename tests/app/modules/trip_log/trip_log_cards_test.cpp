// The trip log's cards on the phone and the tablet, over a store of saved trips with their
// preview files: previews read after the log made its cards (a launch that shows the log before
// the stored previews are in) still show on them.

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/modules/trip_log/trip_log_collection_cell.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/modules/fake_screen_environment.hpp"
#include "tests/app/storage/saved_routes_fakes.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {
namespace {

constexpr double kCardsFirstTrip = 819'000'000;  // seconds since 2001, a December day of 2026
constexpr int kCardsTrips = 3;

class CardsKilometres final : public trellium::IUnitsSettings {
 public:
  trellium::Units speedUnitType() const override { return trellium::Units::km; }
};

struct CardsDevice {
  const char* name;
  platform::DeviceProfile profile;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const CardsDevice& device, std::ostream* out) {
  *out << device.name;
}

class TripLogCardsTest : public storage_test::StoreFixture,
                         public ::testing::WithParamInterface<CardsDevice> {
 protected:
  ~TripLogCardsTest() override {
    closeLog();
    service.reset();
  }

  /// Saved trips an hour apart, each with a preview file, and the service over them, which has
  /// asked for the stored previews (held in `previews` until the test hands them over).
  void storeTrips() {
    loadSynchronously();
    const platform::Size size = RoutePreviewsHelper::previewSize(
        GetParam().profile.model.idiom == platform::UserInterfaceIdiom::phone,
        {GetParam().profile.screenWidth, GetParam().profile.screenHeight});
    // A black picture: nothing like the card's own colours.
    const std::string png = platform::ImageContext(size, 1, platform::ImageContext::Opacity::opaque)
                                .makeImage()
                                ->encodePNG();
    for (int i = 0; i < kCardsTrips; ++i) {
      auto trip = storage_test::route(kCardsFirstTrip + i * 3600.0);
      savedStorage->saveRoute(*trip);
      previews->files[std::to_string(trip->routeID())] = png;
    }
    drain();
    service = SavedRoutesService::create(savedStorage, provider, previews,
                                         std::make_shared<FakeAnalytics>(), logger, env.runLoop(),
                                         [](std::function<void()> work) { work(); });
    service->reloadRoutes();
    env.runUntilIdle();
  }

  /// The trip log on the device's screen.
  void openLog() {
    app = platform::Application::create(GetParam().profile, notifications);
    screenEnvironment = std::make_unique<testing::FakeScreenEnvironment>(GetParam().profile);
    units = std::make_shared<trellium::UnitsProvider>(std::make_shared<CardsKilometres>(),
                                                      platform::Locale::current());
    screen = TripLogViewController::make({service, provider, units, screenEnvironment->value()}, {},
                                         {}, {}, {});
    window = platform::Window::create(
        platform::Rect::make(0, 0, GetParam().profile.screenWidth, GetParam().profile.screenHeight),
        app->mainScreen());
    window->setRootViewController(std::make_shared<platform::NavigationController>(screen));
    window->makeKeyAndVisible();
    settle();
  }
  void closeLog() {
    window.reset();
    screen.reset();
    app.reset();
    env.runUntilIdle();
  }
  void settle() {
    env.runUntilIdle();
    window->layoutIfNeeded();
  }

  std::vector<std::shared_ptr<TripLogCollectionCell>> cards() const {
    std::vector<std::shared_ptr<TripLogCollectionCell>> shown;
    for (std::size_t row = 0; row < kCardsTrips; ++row) {
      if (auto card = std::dynamic_pointer_cast<TripLogCollectionCell>(
              screen->collectionView->cellForItem({TripLogDataSource::trips, row}))) {
        shown.push_back(card);
      }
    }
    return shown;
  }

  std::shared_ptr<FakePreviews> previews = std::make_shared<FakePreviews>();
  std::shared_ptr<SavedRoutesService> service;
  platform::NotificationCenter notifications;
  std::shared_ptr<platform::Application> app;
  std::unique_ptr<testing::FakeScreenEnvironment> screenEnvironment;
  std::shared_ptr<trellium::UnitsProvider> units;
  std::shared_ptr<TripLogViewController> screen;
  std::shared_ptr<platform::Window> window;
};

INSTANTIATE_TEST_SUITE_P(Devices, TripLogCardsTest,
                         ::testing::Values(CardsDevice{"Phone", platform::DeviceProfile::phone()},
                                           CardsDevice{"Tablet",
                                                       platform::DeviceProfile::tablet()}),
                         [](const auto& info) { return std::string(info.param.name); });

// The log made its cards before the stored previews were read (on the tablet the log is laid
// out at launch, behind the trip screen): once they are read every card shows its picture, and
// the next appearance, which rebuilds nothing, keeps them.
TEST_P(TripLogCardsTest, StoredPreviewsReadAfterTheCardsWereMadeShowOnThem) {
  storeTrips();
  openLog();
  const auto made = cards();
  ASSERT_EQ(made.size(), static_cast<std::size_t>(kCardsTrips));
  for (const auto& card : made) {
    ASSERT_EQ(card->mapImageView.lock()->image().get(), nullptr) << "no preview is read yet";
  }

  ASSERT_TRUE(previews->loadCompletion);
  previews->loadCompletion(previews->files);
  settle();
  const auto& routes = service->routes();
  const auto shown = cards();
  ASSERT_EQ(shown.size(), routes.size());
  for (std::size_t row = 0; row < shown.size(); ++row) {
    SCOPED_TRACE(row);
    const auto preview = service->previewImage(routes[row]->routeID());
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(shown[row]->mapImageView.lock()->image().get(), preview.get());
  }

  screen->viewWillAppear(false);
  settle();
  for (const auto& card : cards()) EXPECT_NE(card->mapImageView.lock()->image().get(), nullptr);
}

}  // namespace
}  // namespace korvane
