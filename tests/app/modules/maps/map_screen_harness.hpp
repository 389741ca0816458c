#pragma once

// The services the map screens are handed, real where they are cheap: settings
// over user defaults in a scratch folder, units in km/h, a location service over a scripted
// source, and a recorder the test drives by hand; a fake phone environment and its window to
// show the screens in.

#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "app/modules/active_trip/phone/phone_trip_coordinator.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/testing/scripted_location_source.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/modules/active_trip/paused_trip_test_support.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::testing {

class MapScreenHarness : public ::testing::Test {
 protected:
  MapScreenHarness() : folder_("map-screens") {
    auto logger = std::make_shared<testing_support::RecordingLogWriter>(false);
    auto defaults = std::make_shared<DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(folder_.path() / "standard.json"));
    auto analytics = std::make_shared<AnalyticsLogger>(
        defaults, std::make_shared<platform::RecordingAnalyticsService>());
    settings =
        std::make_shared<AppUserSettings>(defaults, analytics, logger, platform::Locale("en_US"));
    source = platform::ScriptedLocationSource::create(env.runLoop());
    locationService = LocationService::create(
        logger, nullptr,
        platform::LocationManager::create(source,
                                          {platform::AuthorizationStatus::authorizedAlways, true}),
        notifications, env.runLoop());
    recorder = std::make_shared<testing_support::FakeRouteRecorder>();
    units = std::make_shared<trellium::UnitsProvider>(std::make_shared<KilometresSettings>(),
                                                      platform::Locale("en_US"));
    window = screenEnvironment.makeWindow();
    window->makeKeyAndVisible();
    platform::Animator::main().clearLog();
  }
  ~MapScreenHarness() override { window.reset(); }

  MapServices mapServices() const {
    return {settings, units, recorder, locationService, screenEnvironment.value()};
  }
  /// The trip tab's services as far as the map screens go (no saved trips, no geocoder).
  PhoneTripServices phoneTripServices() const {
    return {.settings = settings,
            .unitsProvider = units,
            .routeRecorder = recorder,
            .locationService = locationService,
            .environment = screenEnvironment.value()};
  }

  /// A moving fix at the coordinate with a speed in metres per second.
  static trellium::LocationPointPtr fix(double latitude, double longitude, double speed) {
    return std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), 800000000, 5, 5, speed, 500,
        platform::Coordinate2D{latitude, longitude}, 90);
  }
  void tapView(const platform::View& view) {
    window->layoutIfNeeded();
    const platform::Rect b = view.bounds();
    window->tap(view.convert(platform::Point{b.midX(), b.midY()}, window.get()));
  }
  /// The shown button with that accessibility identifier in the window.
  std::shared_ptr<platform::Button> findButton(std::string_view identifier) {
    return findIn(window, identifier);
  }

  platform::testing::TaskEnvironment env{platform::Date{800000000}};
  FakeScreenEnvironment screenEnvironment{platform::DeviceProfile::phone()};
  platform::NotificationCenter& notifications = screenEnvironment.center;

 private:
  platform::files::ScratchDirectory folder_;

  static std::shared_ptr<platform::Button> findIn(const std::shared_ptr<platform::View>& view,
                                                  std::string_view identifier) {
    if (auto button = std::dynamic_pointer_cast<platform::Button>(view)) {
      if (button->accessibilityIdentifier() == identifier) return button;
    }
    for (const auto& subview : view->subviews()) {
      if (auto found = findIn(subview, identifier)) return found;
    }
    return nullptr;
  }

 protected:
  std::shared_ptr<AppUserSettings> settings;
  std::shared_ptr<trellium::UnitsProvider> units;
  std::shared_ptr<platform::ScriptedLocationSource> source;
  std::shared_ptr<LocationService> locationService;
  std::shared_ptr<testing_support::FakeRouteRecorder> recorder;
  std::shared_ptr<platform::Window> window;
};

}  // namespace korvane::testing
