/*
 * Takes a snapshot of settings, route statistics and the current trip, and writes it as lines of
 * key and value. capture() gathers everything, and text() reads nothing but the stored snapshot,
 * so it needs neither the routes nor the settings. The text has a settings part, a totals part
 * and, if there was a current route, a trip part, with an empty line between them.
 */
#include "app/modules/support_mail/diagnostic_log.hpp"

#include "app/services/export/number_text.hpp"
#include "app/storage/app_user_settings.hpp"

namespace korvane {

namespace {

const char* logSpeedometerName(SpeedometerType type) {
  return type == SpeedometerType::digital ? "digital" : "analog";
}

// Both si and km are logged as "metric". The switch has no default; the return after it serves
// values outside the listed ones.
const char* logMeasurementSystemName(trellium::Units units) {
  switch (units) {
    case trellium::Units::si:
    case trellium::Units::km:
      return "metric";
    case trellium::Units::miles:
      return "english";
    case trellium::Units::knots:
      return "knots";
  }
  return "metric";
}

const char* logAverageSpeedName(SettingsAverageSpeedType type) {
  return type == SettingsAverageSpeedType::overall ? "overall" : "moving";
}

// The key brings its own colon and space; the line break is added here.
void appendLogLine(std::string& text, const char* key, double value) {
  text += key;
  NumberText::append(value, text);
  text += '\n';
}

}  // namespace

// The statistics and the trip count come from `routes` alone; `currentRoute` feeds just the trip
// block and may be null, which leaves currentTrip unset.
DiagnosticLog DiagnosticLog::capture(const trellium::RoutePtr& currentRoute,
                                     std::span<const trellium::RoutePtr> routes,
                                     const IUserSettings& settings) {
  DiagnosticLog log;
  log.speedometerType = settings.speedometerType();
  log.units = settings.speedUnitType();
  log.averageSpeedType = settings.averageSpeedType();
  log.statistics = trellium::StatisticsCalculator::calculate(routes);
  log.tripCount = routes.size();
  if (currentRoute) {
    const auto& info = currentRoute->additionalInfo();
    const auto& times = currentRoute->timeInfo();
    // A route without time info is logged with default times. noTimes is a named local so that
    // `time` can refer to it until the trip is built.
    const trellium::RouteTimeInfo noTimes;
    const trellium::RouteTimeInfo& time = times ? *times : noTimes;
    // The values are matched to the fields by position, so their order has to follow the struct;
    // swapping a maximum with its minimum could compile and put both under the wrong key.
    log.currentTrip = CurrentTrip{currentRoute->creationTime(),
                                  info.distance,
                                  info.maxSpeed,
                                  info.minSpeed,
                                  info.maxElevation,
                                  info.minElevation,
                                  time.stoppedTime,
                                  time.travelledTime()};
  }
  return log;
}

std::string DiagnosticLog::text() const {
  std::string text;
  text += std::string("speedometer_view: ") + logSpeedometerName(speedometerType) + '\n';
  text += std::string("measurement_system: ") + logMeasurementSystemName(units) + '\n';
  text += std::string("average_speed: ") + logAverageSpeedName(averageSpeedType) + '\n';
  text += '\n';
  appendLogLine(text, "avg_speed_total: ", statistics.avgSpeedTotal);
  appendLogLine(text, "avg_speed_travel: ", statistics.avgSpeedTravel);
  appendLogLine(text, "distance: ", statistics.distance);
  appendLogLine(text, "max_speed: ", statistics.maxSpeed);
  appendLogLine(text, "stopped_time: ", statistics.stoppedTime);
  appendLogLine(text, "total_time: ", statistics.totalTime);
  appendLogLine(text, "travel_time: ", statistics.travelTime);
  text += "trip_count: " + std::to_string(tripCount) + '\n';
  text += '\n';
  // Without a trip the text ends with the empty line after trip_count; with one it ends in the
  // last value, without a line break.
  if (currentTrip) {
    std::string block;
    appendLogLine(block, "creation_time: ", currentTrip->creationTime);
    appendLogLine(block, "distance: ", currentTrip->distance);
    appendLogLine(block, "max_speed: ", currentTrip->maxSpeed);
    appendLogLine(block, "min_speed: ", currentTrip->minSpeed);
    appendLogLine(block, "max_elevation: ", currentTrip->maxElevation);
    appendLogLine(block, "min_elevation: ", currentTrip->minElevation);
    appendLogLine(block, "stopped_time: ", currentTrip->stoppedTime);
    appendLogLine(block, "travelled_time: ", currentTrip->travelledTime);
    block.pop_back();  // the block's lines are joined, not ended
    text += block;
  }
  return text;
}

}  // namespace korvane
