/*
 * Turns what happens in the app into named analytics events and user properties. Event methods
 * join a subject and, where there is one, a verb into a name, add text parameters if needed and go
 * through send(); property setters turn a setting or statistic into text and go through
 * setProperty(), so the service is called from these two places alone. The static text helpers
 * hold the formats both paths share. The settings store fills in what callers do not pass, such as
 * the units of a scale, and keeps the flag that lets the recorded history go out once.
 */
#include "app/services/analytics_logger.hpp"

#include <array>
#include <charconv>
#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace korvane {

AnalyticsLogger::AnalyticsLogger(std::shared_ptr<IDefaultsStorage> defaults,
                                 std::shared_ptr<platform::IAnalyticsService> service)
    : defaults_(std::move(defaults)), service_(std::move(service)) {
  // Tests the members, since the parameters are empty after the moves. The other methods
  // dereference both pointers without a check and rely on this one.
  if (!defaults_ || !service_) {
    platform::fatalError("AnalyticsLogger needs the settings store and the analytics service");
  }
}

// Texts.

std::string AnalyticsLogger::eventName(std::string_view key, std::string_view action) {
  std::string name(key);
  name += '_';
  name += action;
  return name;
}

std::string AnalyticsLogger::odometerText(OdometerType type) {
  // Off is answered before the "on_" prefix is added, so it is the one case without it.
  if (type == OdometerType::off) return "off";
  return "on_" + std::string(caseName(type));
}

std::string AnalyticsLogger::scaleText(SpeedometerScaleEnum scale, trellium::Units units) {
  // The upper end is asked for in the given units, so one scale can give different texts: a
  // maximum of 240 gives "0-240".
  return "0-" + std::to_string(maxValue(scale, units));
}

std::string_view AnalyticsLogger::switchText(bool isOn) {
  return isOn ? "on" : "off";
}

std::string AnalyticsLogger::numberText(double value) {
  std::array<char, 32> buffer{};
  // Without a format argument to_chars picks the shorter of fixed and scientific notation,
  // whatever the locale: 1500.0 gives "1500" but 100000.0 gives "1e+05". The longest double takes
  // 24 characters, so 32 always suffice and the error code needs no look. No terminating zero is
  // written; result.ptr marks the end.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
  return std::string(buffer.data(), result.ptr);
}

// Leaves out "watch", which depends on the trip's origin: the senders of ended and recorded routes
// add it, while a deletion sends the map as it is. The route must have its time info, which is
// dereferenced unchecked.
platform::AnalyticsParameters AnalyticsLogger::routeParameters(const trellium::Route& route) {
  const trellium::RouteAdditionalInfo& info = route.additionalInfo();
  const trellium::RouteTimeInfo& times = *route.timeInfo();
  return {
      {"creation_time", numberText(route.creationTime())},
      {"distance", numberText(info.distance)},
      {"max_speed", numberText(info.maxSpeed)},
      {"min_speed", numberText(info.minSpeed)},
      {"max_elevation", numberText(info.maxElevation)},
      {"min_elevation", numberText(info.minElevation)},
      {"name", route.name()},
      {"stopped_time", numberText(times.stoppedTime)},
      {"travelled_time", numberText(times.travelledTime())},
  };
}

// Events.

void AnalyticsLogger::logRouteStart(TripOrigin origin) {
  send(eventName(EventKeys::route, EventAction::start),
       platform::AnalyticsParameters{
           {"watch", std::string(switchText(origin == TripOrigin::watch))}});
}

void AnalyticsLogger::logRouteStartShortcut() {
  // Gives "route_start_shortcut", sent without parameters and so without "watch".
  send(eventName(EventKeys::route, EventAction::start) + "_shortcut");
}

void AnalyticsLogger::logRouteEnded(const trellium::Route& route, TripEnding ending,
                                    TripOrigin origin) {
  platform::AnalyticsParameters parameters = routeParameters(route);
  parameters["watch"] = switchText(origin == TripOrigin::watch);
  // Any ending other than discarded is sent as "route_recorded".
  const bool discarded = ending == TripEnding::discarded;
  send(eventName(EventKeys::route, discarded ? EventAction::discarded : EventAction::recorded),
       std::move(parameters));
}

void AnalyticsLogger::logRouteDeleted(const trellium::Route& route) {
  send(eventName(EventKeys::route, EventAction::deleted), routeParameters(route));
}

void AnalyticsLogger::logRecordedRoutesOnce(std::span<const trellium::RoutePtr> routes) {
  if (defaults_->isAnalyticsMigrationPerformed()) return;
  for (const trellium::RoutePtr& route : routes) {
    if (!route) continue;  // the saved-routes list holds no empty entries; skip one if it did
    platform::AnalyticsParameters parameters = routeParameters(*route);
    // The routes come here without their origin, so the whole history is sent with "watch" as
    // "off".
    parameters["watch"] = switchText(/*isOn=*/false);
    send(eventName(EventKeys::route, EventAction::recorded), std::move(parameters));
  }
  // Set after the loop, so a run cut short starts again from the first route next time. An empty
  // list sets it too, and later calls then send nothing.
  defaults_->setIsAnalyticsMigrationPerformed(true);
}

void AnalyticsLogger::logExportTrip(std::string_view format) {
  send(EventKeys::export_trip,
       platform::AnalyticsParameters{{"export_format", std::string(format)}});
}

void AnalyticsLogger::logShareTrip() {
  send(EventKeys::share_trip);
}

void AnalyticsLogger::logRateAction() {
  send(eventName(EventKeys::rate, EventAction::action));
}

void AnalyticsLogger::logReviewPrompt() {
  send(eventName(EventKeys::review, EventAction::prompt));
}

void AnalyticsLogger::logAlertNoDataImpression() {
  send(eventName(EventKeys::alert_no_data, EventAction::impression));
}

void AnalyticsLogger::logAlertNoDataResume() {
  send(eventName(EventKeys::alert_no_data, EventAction::resume));
}

void AnalyticsLogger::logAlertNoDataDelete() {
  send(eventName(EventKeys::alert_no_data, EventAction::delete_));
}

// User properties.

void AnalyticsLogger::setSpeedometerView(SpeedometerType type) {
  // Each speedometer has its own stored odometer type, so a change of speedometer also refreshes
  // the odometer property. Types other than analog take the digital one's setting.
  setProperty(PropertyKeys::speedometer_view, caseName(type));
  setOdometerView(type == SpeedometerType::analog ? defaults_->analogSpeedometerOdometerType()
                                                  : defaults_->digitalSpeedometerOdometerType());
}

void AnalyticsLogger::setOdometerView(OdometerType type) {
  setProperty(PropertyKeys::odometer_view, odometerText(type));
}

void AnalyticsLogger::setDigitalSpeedView(bool isOn) {
  setProperty(PropertyKeys::digitalspeed_view, switchText(isOn));
}

void AnalyticsLogger::setSpeedometerScale(SpeedometerScaleEnum scale) {
  // Uses the units stored at the time of the call. setMeasurementSystem() leaves this property
  // alone, so after a change of units it takes another call here to renew the text.
  setProperty(PropertyKeys::speedometer_view_skale, scaleText(scale, defaults_->speedUnitType()));
}

void AnalyticsLogger::setMeasurementSystem(trellium::Units units) {
  setProperty(PropertyKeys::measurement_system, trellium::measurementSystemName(units));
}

void AnalyticsLogger::setAverageSpeedType(SettingsAverageSpeedType type) {
  setProperty(PropertyKeys::average_speed, caseName(type));
}

void AnalyticsLogger::setICloud(bool isOn) {
  setProperty(PropertyKeys::iCloud, switchText(isOn));
}

void AnalyticsLogger::setStatistics(const trellium::RoutesStatistics& statistics) {
  setProperty(PropertyKeys::avg_speed_total, numberText(statistics.avgSpeedTotal));
  setProperty(PropertyKeys::avg_speed_travel, numberText(statistics.avgSpeedTravel));
  setProperty(PropertyKeys::distance, numberText(statistics.distance));
  setProperty(PropertyKeys::max_speed, numberText(statistics.maxSpeed));
  setProperty(PropertyKeys::stopped_time, numberText(statistics.stoppedTime));
  setProperty(PropertyKeys::total_time, numberText(statistics.totalTime));
  setProperty(PropertyKeys::travel_time, numberText(statistics.travelTime));
  // A count goes through to_string, not numberText(), and so stays in plain digits: 100000 is sent
  // as "100000", not "1e+05".
  setProperty(PropertyKeys::trip_count, std::to_string(statistics.tripsCount));
}

void AnalyticsLogger::setAppearanceProperties(const trellium::RoutesStatistics& statistics) {
  setSpeedometerView(defaults_->speedometerType());  // and the odometer of that speedometer
  setDigitalSpeedView(defaults_->showSpeedometerDigitalSpeed());
  setSpeedometerScale(defaults_->speedometerScale());
  setMeasurementSystem(defaults_->speedUnitType());
  setAverageSpeedType(defaults_->avgSpeedType());
  setICloud(defaults_->isICloudSyncEnabled());
  setStatistics(statistics);
}

void AnalyticsLogger::send(std::string_view name,
                           std::optional<platform::AnalyticsParameters> parameters) {
  // An event without parameters arrives here as nullopt, which is distinct from an empty map.
  service_->logEvent(name, parameters);
}

void AnalyticsLogger::setProperty(std::string_view name, std::string_view value) {
  // The service takes the value first and the name second, the reverse of this method. Both are
  // string views, so the compiler would not notice a swap. The value often points into a caller's
  // temporary string, valid only until this call returns.
  service_->setUserProperty(value, name);
}

}  // namespace korvane
