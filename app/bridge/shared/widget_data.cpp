/*
 * Writes and reads the Today widget's record, in which the recorder's state travels as a number
 * beside two finished texts. Reading maps that number back to a state and throws when there is
 * none for it.
 */
#include "app/bridge/shared/widget_data.hpp"

#include "app/bridge/shared/payload_coding.hpp"

namespace korvane {

namespace json = platform::json;

void WidgetData::writeJson(json::Writer& writer) const {
  writer.beginObject();
  writer.key("distance");
  writer.value(distance);
  writer.key("routeManagerState");
  writer.value(std::int64_t{rawValue(routeManagerState)});
  writer.key("timeSummary");
  writer.value(timeSummary);
  writer.endObject();
}

WidgetData WidgetData::fromJson(const json::Json& json) {
  const std::int64_t raw = json::getInt64(json, "routeManagerState");
  // The qualifier is needed: inside this class the plain name finds the data member, not the free
  // function.
  const std::optional<RouteManagerState> state = korvane::routeManagerState(raw);
  if (!state) throw json::DecodeError("routeManagerState " + std::to_string(raw) + " is unknown");
  return WidgetData{*state, json::getString(json, "distance"),
                    json::getString(json, "timeSummary")};
}

bool WidgetData::operator==(const WidgetData& other) const {
  return routeManagerState == other.routeManagerState && sameText(distance, other.distance) &&
         sameText(timeSummary, other.timeSummary);
}

}  // namespace korvane
