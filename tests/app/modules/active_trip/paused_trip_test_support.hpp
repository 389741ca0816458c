/*
 * Builds a paused-trip sheet, hosts it in a phone-sized window and leaves it closed below the foot
 * of the screen, so a test starts from a known position. A test class inherits the harness, hands
 * the recorder a trip from the builder function, and drives the sheet through its states. The
 * closures given to the sheet read the harness's fields when called, so a test changes a field
 * first and then posts the notification or calls the sheet that reads it. The helpers for alerts
 * and location services also run the task environment, so their effects have landed when they
 * return.
 */
#pragma once

// A paused-trip sheet on a phone, with a recorder the test drives by hand, real units, a real
// analytics logger over a recording service, and real trip controls over a location service
// whose switch the test turns.

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/kit/localization_key.hpp"
#include "app/kit/localization_key_raw.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "app/modules/active_trip/trip_controls.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/storage/defaults_storage.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/support/app/fake_route_recorder.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tests/support/scripted_location.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/units_provider.hpp"

namespace korvane::testing {

class KilometresSettings : public trellium::IUnitsSettings {
 public:
  trellium::Units speedUnitType() const override { return trellium::Units::km; }
};

/// A trip of `count` moving points 100 m apart, rising 10 m each, made at `creationTime`.
inline trellium::RoutePtr pausedTrip(int count, double creationTime = 800000000,
                                     double allTime = 125) {
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  std::vector<trellium::LocationPointPtr> points;
  // Each step adds one second, 1 m/s, 10 m of altitude and 0.0009 degrees of latitude, which is
  // about 100 m. Three points give speeds of 10, 11 and 12 m/s, an average of 11 m/s or 39.6 km/h,
  // and altitudes of 100, 110 and 120 m. A count of 0 leaves the list empty.
  for (int i = 0; i < count; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), creationTime + i, 3, 5, 10 + i, 100 + 10 * i,
        platform::Coordinate2D{48.0 + 0.0009 * i, 11.0}, 0));
  }
  trellium::RouteAdditionalInfo info =
      count == 0 ? trellium::RouteAdditionalInfo(std::span<const trellium::LocationPointPtr>{},
                                                 *calculator)
                 : trellium::RouteAdditionalInfo(points, *calculator);
  // The trip's time comes from allTime and not from the points: by default three points span 2 s
  // while the trip lasts 125 s.
  auto route = std::make_shared<trellium::Route>(
      calculator, info, std::make_shared<trellium::RouteTimeInfo>(0, allTime, 0), points,
      creationTime);
  route->setName("Morning ride");
  return route;
}

// The closures capture this and the environment keeps the address of center, so a copied harness
// would hold a sheet still tied to the original.
class PausedSheetHarness {
 public:
  PausedSheetHarness() : folder_("paused-sheet") {
    recorder = std::make_shared<testing_support::FakeRouteRecorder>();
    analyticsService = std::make_shared<platform::RecordingAnalyticsService>();
    auto defaults = std::make_shared<DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(folder_.path() / "standard.json"));
    analytics = std::make_shared<AnalyticsLogger>(defaults, analyticsService);
    PausedTripServices services;
    services.routeRecorder = recorder;
    services.unitsProvider = std::make_shared<trellium::UnitsProvider>(
        std::make_shared<KilometresSettings>(), platform::Locale("en_US"));
    services.analytics = analytics;
    services.averageSpeedType = [this] { return averageSpeedType; };
    // Must come before the trip controls are built, as their location service takes
    // locationManager.
    std::tie(locationSource, locationManager) = testing_support::scriptedLocation(env.runLoop());
    ScreenEnvironment screen;
    // The address is ignored: every opening counts as one.
    screen.openURL = [this](const std::string&) { ++settingsOpened; };
    // Only resuming runs through the sheet's controls: no store, review or donations.
    services.tripControls = std::make_shared<TripControls>(TripControlsServices{
        recorder,
        LocationService::create(std::make_shared<testing_support::RecordingLogWriter>(), nullptr,
                                locationManager, center, env.runLoop()),
        nullptr, analytics, nullptr, nullptr, screen});
    services.defaultTitle = [](const trellium::Route&) { return std::string("Default title"); };
    services.titleDate = [](double) { return std::string("14 Dec 2026, 06:00:00 AM"); };
    PausedTripEnvironment environment;
    environment.orientation = [this] { return orientation; };
    environment.notificationCenter = &center;
    // Stays 844 even when a test gives the window the small phone's size.
    environment.longestScreenSide = [] { return 844.0; };
    environment.topSafeInset = [this] { return topInset; };
    environment.nativeHeightClass = [this] { return heightClass; };
    environment.safeAreaBottomOffset = 34;
    environment.screenEnvironment = screenEnvironment.value();
    sheet = PausedTripPulleyViewController::make(63, services, environment);

    window = screenEnvironment.makeWindow();
    host = std::make_shared<platform::ViewController>();
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    host->embedChild(sheet, *host->view());
    // The closed position: the top edge lies at the window's foot, and the height is 844 - 47 =
    // 797, the screen less the top inset.
    sheet->view()->setFrame(platform::Rect::make(0, 844, 390, 797));
    // Tests compare the exact list of logged durations, so nothing from the setup may remain in
    // it.
    platform::Animator::main().clearLog();
  }

  /// The alert or action sheet the sheet shows, or null.
  std::shared_ptr<platform::AlertController> alert() const {
    // Gives null both when nothing is presented and when the presented controller is of another
    // kind.
    return std::dynamic_pointer_cast<platform::AlertController>(sheet->presentedViewController());
  }
  /// Answers the alert on show with the text of `key` and lets the dismissal finish.
  void answer(LocalizationKey key) {
    auto shown = alert();
    // A failed assertion here leaves only this helper; the calling test goes on, with the failure
    // recorded.
    ASSERT_NE(shown, nullptr) << "no alert to answer " << rawValue(key);
    ASSERT_TRUE(shown->answer(localized(key))) << rawValue(key);
    env.advance(1);
  }
  /// Turns the device's location services on or off.
  void setLocationOn(bool on) {
    // The switch is scheduled for the present moment, and takes effect only as the loop runs on
    // the next line.
    locationSource->setServicesEnabledAt(env.now(), on);
    env.runUntilIdle();
  }
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    for (const auto& e : analyticsService->events()) names.push_back(e.name);
    return names;
  }

  // Declared first and so destroyed last, after the location objects and the sheet that work on
  // its run loop.
  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  FakeScreenEnvironment screenEnvironment{platform::DeviceProfile::phone()};

 private:
  // Stands before the analytics members, so the folder outlives the harness's hold on the logger
  // whose defaults file lies in it.
  platform::files::ScratchDirectory folder_;

 public:
  std::shared_ptr<testing_support::FakeRouteRecorder> recorder;
  std::shared_ptr<platform::RecordingAnalyticsService> analyticsService;
  std::shared_ptr<AnalyticsLogger> analytics;
  SettingsAverageSpeedType averageSpeedType = SettingsAverageSpeedType::moving;
  std::shared_ptr<platform::ScriptedLocationSource> locationSource;
  std::shared_ptr<platform::LocationManager> locationManager;
  int settingsOpened = 0;  // the system settings page opened
  platform::DeviceOrientation orientation = platform::DeviceOrientation::portrait;
  double topInset = 47;
  int heightClass = 2;
  std::shared_ptr<PausedTripPulleyViewController> sheet;
  std::shared_ptr<platform::Window> window;
  std::shared_ptr<platform::ViewController> host;
};

}  // namespace korvane::testing
