#pragma once

// The phone's live trip pages in a test: a phone application with a window, real settings over a
// scratch defaults file, a real location service over a scripted source (the test publishes
// location values itself), a recorder and a saved-trips list that the test sets; the pages get
// them through their bundles.

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/modules/active_trip/phone/active_route_data_view_controller.hpp"
#include "app/modules/active_trip/speedometer_feed.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"
#include "tests/app/modules/active_trip/paused_trip_test_support.hpp"
#include "tests/app/modules/speedometer/speedometer_test_support.hpp"
#include "tests/support/app/fake_saved_routes_service.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tests/support/scripted_location.hpp"

namespace korvane::testing {

/// A trip of `metres` travelled, `allTime` seconds long, fastest `maxSpeed` and moving on
/// average at `movingSpeed` (metres per second).
inline trellium::RoutePtr tripOf(double metres, double allTime = 600, double maxSpeed = 20,
                                 double movingSpeed = 10) {
  auto route = pausedTrip(2, 800000000, allTime);
  auto info = route->additionalInfo();
  info.distance = metres;
  info.maxSpeed = maxSpeed;
  info.averageSpeedMoving = movingSpeed;
  return std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), info, route->timeInfo(),
      std::vector(route->locationPointsArray()), route->creationTime());
}

class TripPagesEnvironment : public SpeedometerEnvironment {
 public:
  TripPagesEnvironment()
      : folder_("trip-pages"),
        defaults_(std::make_shared<DefaultsStorage>(
            std::make_shared<platform::UserDefaults>(folder_.path() / "standard.json"))) {
    auto analytics = std::make_shared<AnalyticsLogger>(
        defaults_, std::make_shared<platform::RecordingAnalyticsService>());
    settings =
        std::make_shared<AppUserSettings>(defaults_, analytics, log, platform::Locale("en_US"));
    settings->setSpeedUnitType(trellium::Units::km);
    unitsProvider = std::make_shared<trellium::UnitsProvider>(settings, platform::Locale("en_US"));
    std::tie(source, manager) = testing_support::scriptedLocation(env.runLoop());
    location = LocationService::create(log, nullptr, manager, center, env.runLoop());
    window = screenEnvironment.makeWindow();
    screenEnvironment.window.reset();  // not the key window until a test shows it as one
  }
  ~TripPagesEnvironment() { window.reset(); }

  /// What both speedometers read.
  SpeedometerFeedServices feedServices() const {
    return {settings, recorder, routes, unitsProvider};
  }
  /// The live-data page's services, street names from `geocode` (none: coordinates).
  LiveDataServices liveDataServices(ReverseGeocode geocode = {}) const {
    return {recorder,
            location,
            unitsProvider,
            settings,
            log,
            std::move(geocode),
            screenEnvironment.value()};
  }

  /// Publishes a fix at `speed` metres per second on the location stream.
  void publishFix(double speed, double heading = 90, double altitude = 512.34,
                  platform::Coordinate2D coordinate = {48.137154, 11.576124}) {
    auto point = std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), 800000100, 3, 5, speed, altitude, coordinate, heading);
    location->locationObserver()->notify(trellium::LocationPointObservingValue::point(point));
  }

  std::shared_ptr<testing_support::RecordingLogWriter> log =
      std::make_shared<testing_support::RecordingLogWriter>(false);
  std::shared_ptr<AppUserSettings> settings;
  std::shared_ptr<testing_support::FakeRouteRecorder> recorder =
      std::make_shared<testing_support::FakeRouteRecorder>();
  std::shared_ptr<testing_support::FakeSavedRoutesService> routes =
      std::make_shared<testing_support::FakeSavedRoutesService>();
  platform::NotificationCenter center;
  std::shared_ptr<platform::ScriptedLocationSource> source;
  std::shared_ptr<platform::LocationManager> manager;
  std::shared_ptr<LocationService> location;
  std::shared_ptr<platform::Window> window;

 private:
  platform::files::ScratchDirectory folder_;
  std::shared_ptr<DefaultsStorage> defaults_;
};

}  // namespace korvane::testing
