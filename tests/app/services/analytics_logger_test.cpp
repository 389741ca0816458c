/*
 * Checks which events and user properties AnalyticsLogger hands to an analytics service, down to
 * the exact text of each value. The fixture joins a real settings store on disk, a recording
 * service and the logger; a test changes the store or calls the logger, then reads back what the
 * service recorded. Store and logger share state, so a setting must be stored before the logger
 * call whose text depends on it. Recorded calls pile up within a test until clearCalls, which is
 * why some tests clear first and others compare the whole list at the end.
 */
#include "app/services/analytics_logger.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/storage/app_user_settings.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tracking/location_point_calculator.hpp"

namespace korvane {
namespace {

using platform::AnalyticsParameters;
using platform::RecordingAnalyticsService;
using Event = RecordingAnalyticsService::Event;
using trellium::Units;

// Each test gets its own folder, store, service and logger, because gtest builds a new fixture
// object per test. The once-only flag and stored units therefore can't leak from one test into the
// next.
class AnalyticsLoggerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = platform::files::makeTemporaryDirectory("analytics-logger").value();
    store_ = std::make_shared<DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(folder_ / "standard.json"));
    service_ = std::make_shared<RecordingAnalyticsService>();
    logger_ = std::make_shared<AnalyticsLogger>(store_, service_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // Gives a missing property the text "<unset>", so a property that was never sent fails with a
  // readable message and can't be mistaken for one sent as empty text. The map is held in a local
  // to keep the iterator valid until the text is copied out.
  std::string property(const std::string& name) const {
    const auto properties = service_->userProperties();
    const auto found = properties.find(name);
    return found == properties.end() ? "<unset>" : found->second;
  }

  std::filesystem::path folder_;
  std::shared_ptr<DefaultsStorage> store_;
  std::shared_ptr<RecordingAnalyticsService> service_;
  std::shared_ptr<AnalyticsLogger> logger_;
};

// Builds a route with an empty point list, so the figures an event reports can come only from the
// summary objects passed here. The time info 0, 3660, 60 is what later appears as a travelled time
// of 3600 (3660 - 0 - 60) and a stopped time of 60.
trellium::RoutePtr summarizedRoute(double creationTime, std::string name) {
  // distance, map extent (x, x, y, y), speeds (min, max, moving average), elevations (min, max),
  // ascent, descent
  trellium::RouteAdditionalInfo info(1234.5, 0, 0, 0, 0, 0, 27.8, 9, -3, 120.25, 0, 0);
  // Locale and zone are pinned so that text made with this formatter doesn't vary with the machine
  // running the test.
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), info,
      std::make_shared<trellium::RouteTimeInfo>(0, 3660, 60),
      std::vector<trellium::LocationPointPtr>{}, creationTime,
      platform::DateFormatter(std::string(trellium::Route::kDefaultNamePattern),
                              platform::Locale("en_US"), platform::TimeZone("UTC")));
  route->setName(std::move(name));
  return route;
}

TEST_F(AnalyticsLoggerTest, EventNamesAndParameters) {
  struct Case {
    // The lambdas take auto& and get their parameter type from this signature, which lets one
    // table hold calls with different arguments.
    std::function<void(AnalyticsLogger&)> call;
    Event expected;
  };
  const Case cases[] = {
      {[](auto& l) { l.logRouteStart(TripOrigin::phone); },
       {"route_start", AnalyticsParameters{{"watch", "off"}}}},
      {[](auto& l) { l.logRouteStart(TripOrigin::watch); },
       {"route_start", AnalyticsParameters{{"watch", "on"}}}},
      {[](auto& l) { l.logRouteStartShortcut(); }, {"route_start_shortcut", std::nullopt}},
      {[](auto& l) { l.logExportTrip("gpx"); },
       {"export_trip", AnalyticsParameters{{"export_format", "gpx"}}}},
      {[](auto& l) { l.logShareTrip(); }, {"share_trip", std::nullopt}},
      {[](auto& l) { l.logRateAction(); }, {"rate_action", std::nullopt}},
      {[](auto& l) { l.logReviewPrompt(); }, {"review_prompt", std::nullopt}},
      {[](auto& l) { l.logAlertNoDataImpression(); }, {"alert_no_data_impression", std::nullopt}},
      {[](auto& l) { l.logAlertNoDataResume(); }, {"alert_no_data_resume", std::nullopt}},
      {[](auto& l) { l.logAlertNoDataDelete(); }, {"alert_no_data_delete", std::nullopt}},
  };
  for (const Case& c : cases) {
    // Without this, events of earlier cases would remain and events[0] would be the first case's
    // event each time.
    service_->clearCalls();
    c.call(*logger_);
    const auto events = service_->events();
    // Must be an ASSERT: the next line indexes events[0], which would be out of range if nothing
    // was recorded. It also catches a call that logs twice.
    ASSERT_EQ(events.size(), 1u) << c.expected.name;
    EXPECT_EQ(events[0], c.expected) << c.expected.name;
  }
}

TEST_F(AnalyticsLoggerTest, RouteEventsCarryTheRouteInStoredUnits) {
  store_->setSpeedUnitType(Units::miles);  // display units change nothing
  // The half second in the creation time shows that the text keeps the fraction and uses no
  // exponent, although the number has nine digits before the point.
  const auto route = summarizedRoute(787000000.5, "Commute");
  // With miles stored, a converted distance would read about 0.767 and a converted top speed about
  // 62.2, so 1234.5 and 27.8 prove that the values go out as the route holds them.
  const AnalyticsParameters routeParameters = {
      {"creation_time", "787000000.5"},
      {"distance", "1234.5"},
      {"max_speed", "27.8"},
      {"min_speed", "0"},
      {"max_elevation", "120.25"},
      {"min_elevation", "-3"},
      {"name", "Commute"},
      {"stopped_time", "60"},
      {"travelled_time", "3600"},
  };
  // The watch parameter is added to copies because the deletion event is expected without that
  // key, not with an empty or "off" value.
  AnalyticsParameters withWatchOff = routeParameters;
  withWatchOff["watch"] = "off";
  AnalyticsParameters withWatchOn = routeParameters;
  withWatchOn["watch"] = "on";

  // The ending picks the event name and the origin picks the watch value; the two calls vary both.
  logger_->logRouteEnded(*route, TripEnding::saved, TripOrigin::phone);
  logger_->logRouteEnded(*route, TripEnding::discarded, TripOrigin::watch);
  logger_->logRouteDeleted(*route);
  const std::vector<Event> expected = {
      {"route_recorded", withWatchOff},
      {"route_discarded", withWatchOn},
      {"route_deleted", routeParameters},
  };
  EXPECT_EQ(service_->events(), expected);
}

TEST_F(AnalyticsLoggerTest, HistoryIsSentOncePerInstallation) {
  const std::vector<trellium::RoutePtr> none;
  // An empty history still uses up the single sending, so trips passed in later are not reported
  // as history.
  logger_->logRecordedRoutesOnce(none);
  EXPECT_TRUE(service_->events().empty());
  EXPECT_TRUE(store_->isAnalyticsMigrationPerformed());  // set even without trips

  const std::vector<trellium::RoutePtr> routes = {summarizedRoute(200, "Newer"),
                                                  summarizedRoute(100, "Older")};
  logger_->logRecordedRoutesOnce(routes);
  // Nothing has been cleared since the start, so this covers the second call: the flag alone holds
  // back both trips.
  EXPECT_TRUE(service_->events().empty());

  store_->setIsAnalyticsMigrationPerformed(false);  // a fresh installation with two trips
  logger_->logRecordedRoutesOnce(routes);
  const auto events = service_->events();
  // Exactly two, in a list that was never cleared, and an ASSERT because both entries are indexed
  // below.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].name, "route_recorded");
  EXPECT_EQ(events[0].parameters->at("name"), "Newer");  // in the order given
  // History trips are reported with the same value as trips started on the phone.
  EXPECT_EQ(events[0].parameters->at("watch"), "off");
  EXPECT_EQ(events[1].parameters->at("name"), "Older");
  EXPECT_TRUE(store_->isAnalyticsMigrationPerformed());
}

TEST_F(AnalyticsLoggerTest, PropertyTexts) {
  // Several cases share a property name, so each has its own label for the failure message.
  struct Case {
    const char* what;
    std::function<void(AnalyticsLogger&, DefaultsStorage&)> call;
    std::string property;
    std::string expected;
  };
  const Case cases[] = {
      {"odometer off is not on_off", [](auto& l, auto&) { l.setOdometerView(OdometerType::off); },
       "odometer_view", "off"},
      {"odometer current", [](auto& l, auto&) { l.setOdometerView(OdometerType::current); },
       "odometer_view", "on_current"},
      {"odometer all", [](auto& l, auto&) { l.setOdometerView(OdometerType::all); },
       "odometer_view", "on_all"},
      {"si is metric", [](auto& l, auto&) { l.setMeasurementSystem(Units::si); },
       "measurement_system", "metric"},
      {"km is metric", [](auto& l, auto&) { l.setMeasurementSystem(Units::km); },
       "measurement_system", "metric"},
      {"miles", [](auto& l, auto&) { l.setMeasurementSystem(Units::miles); }, "measurement_system",
       "english"},
      {"knots", [](auto& l, auto&) { l.setMeasurementSystem(Units::knots); }, "measurement_system",
       "knots"},
      {"walking in km",
       [](auto& l, auto& s) {
         // The scale's text is built from the unit in the store, not from an argument, so the unit
         // has to be stored first. Cases run on one store and units carry over, hence each scale
         // case sets its own.
         s.setSpeedUnitType(Units::km);
         l.setSpeedometerScale(SpeedometerScaleEnum::walking);
       },
       "speedometer_view_skale", "0-24"},
      {"default car in miles",
       [](auto& l, auto& s) {
         s.setSpeedUnitType(Units::miles);
         l.setSpeedometerScale(SpeedometerScaleEnum::defaultCar);
       },
       "speedometer_view_skale", "0-120"},
      {"sound speed in knots",
       [](auto& l, auto& s) {
         s.setSpeedUnitType(Units::knots);
         l.setSpeedometerScale(SpeedometerScaleEnum::soundSpeed);
       },
       "speedometer_view_skale", "0-720"},
      {"average speed",
       [](auto& l, auto&) { l.setAverageSpeedType(SettingsAverageSpeedType::overall); },
       "average_speed", "overall"},
      {"digital speed", [](auto& l, auto&) { l.setDigitalSpeedView(true); }, "digitalspeed_view",
       "on"},
      {"cloud sync", [](auto& l, auto&) { l.setICloud(false); }, "iCloud", "off"},
  };
  for (const Case& c : cases) {
    c.call(*logger_, *store_);
    EXPECT_EQ(property(c.property), c.expected) << c.what;
  }
}

TEST_F(AnalyticsLoggerTest, AppearancePropertiesComeFromTheStoredSettings) {
  store_->setSpeedometerType(SpeedometerType::digital);
  // The two odometer settings differ on purpose: reading the analog one while the digital
  // speedometer is chosen would give "off" instead of "on_all".
  store_->setAnalogSpeedometerOdometerType(OdometerType::off);
  store_->setDigitalSpeedometerOdometerType(OdometerType::all);
  store_->setShowSpeedometerDigitalSpeed(true);
  store_->setSpeedometerScale(SpeedometerScaleEnum::ferrari);
  store_->setSpeedUnitType(Units::km);
  store_->setIsICloudSyncEnabled(true);

  // The average speed type is not stored above, so the "moving" expected below is what a fresh
  // store yields.
  trellium::RoutesStatistics statistics;
  statistics.tripsCount = 3;
  statistics.distance = 1500.5;
  statistics.totalTime = 7200;
  statistics.travelTime = 7000;
  statistics.stoppedTime = 200;
  statistics.maxSpeed = 31.25;
  // Neither 0.1 nor 1/3 is exact in binary. Fixed precision would either pad the first with stray
  // digits or cut the second short.
  statistics.avgSpeedTravel = 0.1;
  statistics.avgSpeedTotal = 1.0 / 3;
  logger_->setAppearanceProperties(statistics);

  std::vector<std::string> names;
  // The change log keeps order and repeats, which the name-to-value map loses. Comparing it with
  // the list shows that each of the 15 properties is sent once, seven from settings and then eight
  // from statistics.
  for (const auto& change : service_->propertyChanges()) names.push_back(change.name);
  const std::vector<std::string> order = {
      "speedometer_view",
      "odometer_view",
      "digitalspeed_view",
      "speedometer_view_skale",
      "measurement_system",
      "average_speed",
      "iCloud",
      "avg_speed_total",
      "avg_speed_travel",
      "distance",
      "max_speed",
      "stopped_time",
      "total_time",
      "travel_time",
      "trip_count",
  };
  EXPECT_EQ(names, order);
  const std::map<std::string, std::string> expected = {
      {"speedometer_view", "digital"},
      {"odometer_view", "on_all"},  // the digital speedometer's odometer
      {"digitalspeed_view", "on"},
      {"speedometer_view_skale", "0-360"},
      {"measurement_system", "metric"},
      {"average_speed", "moving"},
      {"iCloud", "on"},
      {"avg_speed_total", "0.3333333333333333"},  // shortest text that reads back the same
      {"avg_speed_travel", "0.1"},
      {"distance", "1500.5"},
      {"max_speed", "31.25"},
      {"stopped_time", "200"},
      {"total_time", "7200"},
      {"travel_time", "7000"},
      {"trip_count", "3"},
  };
  // Comparing whole maps also fails on an unexpected extra property.
  EXPECT_EQ(service_->userProperties(), expected);
}

// The settings facade sets its properties through the logger: the texts users' choices produce.
TEST_F(AnalyticsLoggerTest, SettingsChoicesProduceTheirTexts) {
  // Constructing the settings is itself the first action under test: it already sends the
  // measurement system, chosen from the locale.
  AppUserSettings settings(
      store_, logger_,
      std::make_shared<korvane::testing_support::RecordingLogWriter>(/*debugLogsEnabled=*/false),
      platform::Locale("fr_FR"));
  EXPECT_EQ(property("measurement_system"), "metric");  // first launch in a metric locale

  settings.setSpeedometerScale(SpeedometerScaleEnum::walking);
  EXPECT_EQ(property("speedometer_view_skale"), "0-24");
  settings.setSpeedUnitType(Units::miles);
  EXPECT_EQ(property("measurement_system"), "english");
  // Chosen again after the switch to miles, so that the scale text is made with the new unit.
  settings.setSpeedometerScale(SpeedometerScaleEnum::defaultCar);
  EXPECT_EQ(property("speedometer_view_skale"), "0-120");

  settings.setAnalogSpeedometerOdometerType(OdometerType::current);
  settings.setDigitalSpeedometerOdometerType(OdometerType::all);
  // Drops the changes made by the setters above, leaving only what the switch of speedometer
  // sends.
  service_->clearCalls();
  // One choice yields two properties, since the odometer shown belongs to the chosen speedometer.
  settings.setSpeedometerType(SpeedometerType::digital);
  const std::vector<RecordingAnalyticsService::PropertyChange> changes = {
      {"speedometer_view", "digital"}, {"odometer_view", "on_all"}};
  EXPECT_EQ(service_->propertyChanges(), changes);  // whatever the analog odometer holds
}

TEST_F(AnalyticsLoggerTest, StatisticsMayComeFromAnotherThread) {
  trellium::RoutesStatistics statistics;
  statistics.tripsCount = 1;
  // Capturing by reference is sound because the thread is joined before statistics goes out of
  // scope.
  std::thread background([&] {
    for (int i = 0; i < 200; ++i) logger_->setStatistics(statistics);
  });
  for (int i = 0; i < 200; ++i) logger_->setICloud(i % 2 == 0);
  // The join must come before the reads below, so that the background calls have finished and
  // their results are visible here.
  background.join();
  // The order in which the threads interleave is not fixed, so only the total is checked: 200
  // calls of eight properties plus 200 single ones make 1800. A lost record would lower it.
  EXPECT_EQ(service_->propertyChanges().size(), 200u * 8 + 200u);
  EXPECT_EQ(property("trip_count"), "1");
}

}  // namespace
}  // namespace korvane
