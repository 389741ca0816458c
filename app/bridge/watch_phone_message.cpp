/*
 * Turns tracking data into the texts the watch displays and moves the resulting snapshot to and
 * from JSON. The make() functions format a fix or a route in the given units, using the two text
 * helpers for durations and speed. toJson() and fromJson() then handle the whole message through
 * one pair of helpers per record, so a member name changed in a writer must change in its reader
 * too. dictionary() builds on toJson() to give the form that is sent.
 */
#include "app/bridge/watch_phone_message.hpp"

#include <cmath>
#include <string_view>

#include "app/core/route_figures.hpp"
#include "app/kit/location_point_direction.hpp"
#include "platform/watch/watch_frame.hpp"
#include "tracking/formatter.hpp"

namespace korvane {

namespace json = platform::json;

namespace {

// The spaces a duration text loses: U+0020, and the no-break spaces (U+00A0, U+202F) that some
// locales put between a number and its unit mark.
constexpr std::string_view kWatchTimeSpaces[] = {" ", "\u00A0", "\u202F"};

json::Json contextJson(const PhoneCommunicationContext& context) {
  return {{"routeState", rawValue(context.routeState)},
          {"isEnoughData", context.isEnoughData},
          {"canSaveRoute", context.canSaveRoute},
          {"isOnboardingShowed", context.isOnboardingShowed},
          {"isPrivacyPolicyConsent", context.isPrivacyPolicyConsent}};
}

// The state is read as a 64-bit integer and checked before it becomes an enum value, so a number
// such as 3 is refused with a DecodeError. The returned values fill the struct by position and
// must follow the order of its fields.
PhoneCommunicationContext contextFromJson(const json::Json& object) {
  const auto state = routeManagerState(json::getInt64(object, "routeState"));
  if (!state) throw json::DecodeError("routeState is not 0, 1 or 2");
  return {*state, json::getBool(object, "isEnoughData"), json::getBool(object, "canSaveRoute"),
          json::getBool(object, "isOnboardingShowed"),
          json::getBool(object, "isPrivacyPolicyConsent")};
}

json::Json locationJson(const LocationPointInfo& location) {
  return {{"heading", location.heading},
          {"speed", location.speed},
          {"speedUnit", location.speedUnit},
          {"altitude", location.altitude},
          {"coordinate", location.coordinate}};
}

// All five fields are strings filled by position, so two swapped lines would still compile and
// put, say, the speed under the altitude.
LocationPointInfo locationFromJson(const json::Json& object) {
  return {json::getString(object, "heading"), json::getString(object, "speed"),
          json::getString(object, "speedUnit"), json::getString(object, "altitude"),
          json::getString(object, "coordinate")};
}

json::Json routeJson(const RouteInfo& route) {
  return {{"allTime", route.allTime},
          {"allTimeValue", route.allTimeValue},
          {"travelledTime", route.travelledTime},
          {"stoppedTime", route.stoppedTime},
          {"maxSpeed", route.maxSpeed},
          {"averageSpeed", route.averageSpeed},
          {"distance", route.distance}};
}

// Filled by position as well; allTimeValue is the one number among the texts and must stay second.
RouteInfo routeFromJson(const json::Json& object) {
  return {json::getString(object, "allTime"),       json::getDouble(object, "allTimeValue"),
          json::getString(object, "travelledTime"), json::getString(object, "stoppedTime"),
          json::getString(object, "maxSpeed"),      json::getString(object, "averageSpeed"),
          json::getString(object, "distance")};
}

}  // namespace

std::string watchTimeText(double seconds) {
  // Zero units are dropped, so 0 s reads as the formatter's zero seconds ("0s" in English), not
  // "". Locales that join units with a word keep it ("1h,2min y 3s" style texts lose only their
  // spaces).
  const std::string text =
      trellium::Formatter::hoursMinutesSecondsFormatter().string(seconds).value_or("");
  // Works on whole UTF-8 sequences, since a no-break space takes two or three bytes and removing
  // single bytes could damage other characters. A formatter text of "1h 2m 3s" comes out as
  // "1h2m3s"; bytes that start none of the listed spaces are copied unchanged.
  std::string compact;
  compact.reserve(text.size());
  std::string_view rest = text;
  while (!rest.empty()) {
    bool skipped = false;
    for (std::string_view space : kWatchTimeSpaces) {
      if (rest.starts_with(space)) {
        rest.remove_prefix(space.size());
        skipped = true;
        break;
      }
    }
    // Going back to the loop condition matters when the text ends in a space: the rest is then
    // empty, and front() must not be called on it.
    if (skipped) continue;
    compact.push_back(rest.front());
    rest.remove_prefix(1);
  }
  return compact;
}

// For example, 2.5 gives "2" and 3.5 gives "4". The integer cast also turns a negative zero, as
// from -0.4, into plain "0". It needs a finite value within the range of long long.
std::string watchSpeedText(double displaySpeed) {
  // nearbyint rounds in the current mode, which is to nearest with ties to even.
  const double rounded = std::nearbyint(displaySpeed);
  return std::to_string(static_cast<long long>(rounded));
}

LocationPointInfo LocationPointInfo::make(const trellium::LocationPoint& point,
                                          const trellium::IUnitsProvider& units) {
  // Speed is converted to the display unit before it is rounded: with a factor of 3.6, a speed of
  // 5 becomes 18 and is shown as "18". Rounding first would multiply the rounding error by the
  // factor.
  const trellium::DmsText dms = trellium::dmsText(point.coordinate());
  return {localizedDirection(point), watchSpeedText(point.speed() * units.factors().speed),
          units.speedUnitTitle(), units.elevationText(point.altitude(), 1, ""),
          dms.latitude + "\n" + dms.longitude};
}

RouteInfo RouteInfo::make(const trellium::Route& route, const trellium::IUnitsProvider& units,
                          SettingsAverageSpeedType averageSpeedType) {
  const trellium::RouteAdditionalInfo& info = route.additionalInfo();
  // A route without time info counts as 0 seconds for both values, so the watch gets the
  // formatter's zero text instead of a missing member. The total is sent as text and as a plain
  // number of seconds.
  const double allTime = route.timeInfo() ? route.timeInfo()->allTime : 0;
  const double stoppedTime = route.timeInfo() ? route.timeInfo()->stoppedTime : 0;
  return {watchTimeText(allTime),
          allTime,
          watchTimeText(routeTravelTime(route)),
          watchTimeText(stoppedTime),
          units.speedText(info.maxSpeed, 0, ""),
          units.speedText(routeAverageSpeed(route, averageSpeedType), 0, ""),
          units.distanceText(info.distance, 1, "")};
}

json::Json PhoneCommunicationMessage::toJson() const {
  json::Json object = {{"context", contextJson(context)},
                       {"widgetStatistics", widgetStatistics.toJson()}};
  if (location) object["location"] = locationJson(*location);
  if (route) object["route"] = routeJson(*route);
  return object;
}

PhoneCommunicationMessage PhoneCommunicationMessage::fromJson(const json::Json& json) {
  PhoneCommunicationMessage message;
  // The message is filled locally, so a DecodeError from any record leaves the caller without a
  // half-read snapshot.
  message.context = contextFromJson(json::member(json, "context"));
  message.widgetStatistics = WidgetStatisticsData::fromJson(json::member(json, "widgetStatistics"));
  // A member that is present must be a record: null is no way to leave one out.
  if (const auto location = json.find("location"); location != json.end()) {
    message.location = locationFromJson(*location);
  }
  if (const auto route = json.find("route"); route != json.end()) {
    message.route = routeFromJson(*route);
  }
  return message;
}

// One number that JSON cannot hold, such as a NaN in allTimeValue, costs the whole snapshot and
// not just its record, so callers must test the result before sending.
std::optional<platform::watch::WatchDictionary> PhoneCommunicationMessage::dictionary() const {
  try {
    // Written and read back, as the link takes it: what JSON cannot hold fails here.
    return platform::watch::dictionaryFromJson(json::parse(json::dump(toJson())));
  } catch (const json::EncodeError&) {
    return std::nullopt;
  }
}

}  // namespace korvane
