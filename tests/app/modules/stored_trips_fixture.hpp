#pragma once

// The trip log's and saved trip's screens without a launch or an application: the window of a
// fake phone or tablet environment shows a navigation stack run by the trip log's coordinator,
// over a trip store in a scratch folder, the real saved-routes service with map previews, settings
// in the host's units (en_US: miles and feet) and a scripted cloud account. Each screen gets its
// bundle from these.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/kit/data_view_cell.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/map_image_generator.hpp"
#include "app/services/map_preview_renderer.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/localization/localization.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/modules/presented_alert.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::testing {

/// The orientation control over a fake device, answering whether to lay out in landscape under
/// the user's lock, as the app's delegate does for the screens.
class LockFollowingOrientationControl final : public IOrientationControlling {
 public:
  LockFollowingOrientationControl(std::shared_ptr<const IUserSettings> settings,
                                  InterfaceOrientationControl::DeviceAccess device)
      : settings_(std::move(settings)), control_(std::move(device)) {}
  InterfaceOrientationControl& orientation() override { return control_; }
  bool isLandscape() const override {
    return control_.isLandscape(settings_->orientationLockType());
  }

 private:
  std::shared_ptr<const IUserSettings> settings_;
  InterfaceOrientationControl control_;
};

class StoredTripsFixture : public storage_test::StoreFixture {
 protected:
  ~StoredTripsFixture() override {
    if (provider) provider->waitUntilWritesFinished();
    if (mapImages) mapImages->waitUntilJobsAnswered();
    tripLogCoordinator.reset();
    window.reset();
    env.runLoop().discardAll();
  }

  // The account answers what it was still asked, as a real one would: a held answer keeps the
  // helper that asked, and with it the container, alive past the test.
  void TearDown() override {
    std::thread([this] { cloud->deliverAnswers(); }).join();
    settle();
  }

  /// Loads the store and shows the trip log on a device of `profile` (set it before).
  void openTripLog() {
    screenEnvironment = std::make_unique<FakeScreenEnvironment>(profile);
    loadSynchronously();
    auto defaultsStorage = std::make_shared<DefaultsStorage>(defaults);
    analytics = std::make_shared<AnalyticsLogger>(
        defaultsStorage, std::make_shared<platform::RecordingAnalyticsService>());
    settings = std::make_shared<AppUserSettings>(defaultsStorage, analytics, logger,
                                                 platform::Locale("en_US"));
    units = std::make_shared<trellium::UnitsProvider>(settings, platform::Locale("en_US"));
    orientationControl = std::make_unique<LockFollowingOrientationControl>(
        settings, screenEnvironment->deviceAccess());
    screenEnvironment->orientationControl = orientationControl.get();
    const platform::Screen& screen = *screenEnvironment->screen;
    mapImages = std::make_shared<MapImageGenerator>(screen.scale(), nullptr);
    auto previews = std::make_shared<RoutePreviewsHelper>(
        logger, std::make_shared<MapPreviewRenderer>(mapImages),
        RoutePreviewsHelper::Folders{documents / "Route_Map_Previews",
                                     documents / "Group" / "Route_Map_Previews"},
        RoutePreviewsHelper::previewSize(profile.model.isPhone(), screen.bounds().size),
        screen.scale());
    routesService = SavedRoutesService::create(savedStorage, provider, previews, analytics, logger,
                                               env.runLoop());
    routesService->reloadRoutes();

    window = screenEnvironment->makeWindow();
    navigation = std::make_shared<platform::NavigationController>();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    tripLogCoordinator = std::make_shared<TripLogCoordinator>(
        navigation, std::make_shared<TripLogCoordinatorFactory>(services().tripLog(), cloudHelper),
        nullptr, services());
    tripLogCoordinator->start();
    settle();
  }

  /// The trip log tab's bundle, as the app coordinator cuts it from the assembled services.
  TripLogTabServices services() const {
    return {routesService,
            provider,
            savedStorage,
            units,
            settings,
            analytics,
            logger,
            cloudHelper,
            nullptr,
            nullptr,
            screenEnvironment->value()};
  }
  SavedTripServices savedTripServices() const { return services().savedTrip(); }

  /// Lets animations and posted work finish.
  void settle() {
    env.runUntilIdle();
    env.advance(1);
    env.runUntilIdle();
  }
  /// Saves trips through the service, as ending a recording does, and waits for the store and
  /// for their map pictures (drawn off the main thread).
  void save(const std::vector<trellium::RoutePtr>& trips) {
    for (const auto& trip : trips) routesService->add(trip);
    waitForStore();
  }
  void waitForStore() {
    settle();
    provider->waitUntilWritesFinished();
    settle();
    mapImages->waitUntilJobsAnswered();
    settle();
  }

  std::shared_ptr<platform::AlertController> alert() {
    return presentedAlert(window->rootViewController());
  }
  /// Taps the action of the shown alert whose title is the text of `key`.
  void answer(std::string_view key) {
    auto shown = alert();
    ASSERT_TRUE(shown) << "no alert to answer with " << key;
    ASSERT_TRUE(shown->answer(platform::localizedString(key))) << key;
    settle();
  }
  std::string text(std::string_view key) { return platform::localizedString(key); }
  /// The text a figure's cell shows.
  static std::string value(const std::weak_ptr<DataViewCell>& cell) {
    return cell.lock()->value().string();
  }

  platform::DeviceProfile profile = platform::DeviceProfile::phone();
  std::unique_ptr<FakeScreenEnvironment> screenEnvironment;  // made for `profile` at the opening
  std::unique_ptr<LockFollowingOrientationControl> orientationControl;
  std::shared_ptr<AnalyticsLogger> analytics;
  std::shared_ptr<AppUserSettings> settings;
  std::shared_ptr<trellium::UnitsProvider> units;
  std::shared_ptr<MapImageGenerator> mapImages;
  std::shared_ptr<SavedRoutesService> routesService;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::NavigationController> navigation;
  std::shared_ptr<TripLogCoordinator> tripLogCoordinator;
};

}  // namespace korvane::testing
