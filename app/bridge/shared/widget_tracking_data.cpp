/*
 * Builds the record of a running trip and carries it to and from JSON. Distance and speed become
 * texts through the same cache, while the time stays in seconds.
 */
#include "app/bridge/shared/widget_tracking_data.hpp"

namespace korvane {

namespace json = platform::json;

WidgetTrackingData WidgetTrackingData::make(CachedWidgetTexts& texts,
                                            const trellium::IUnitsProvider& units, double distance,
                                            double time, double speed) {
  // The flag is always true from here, so a paused record has to clear it itself.
  return WidgetTrackingData{true, time, texts.distance(units, distance), texts.speed(units, speed)};
}

void WidgetTrackingData::writeJson(json::Writer& writer) const {
  writer.beginObject();
  // Alphabetical key order, as in the other payloads; a new member belongs at its sorted place.
  writer.key("distance");
  distance.writeJson(writer);
  writer.key("isOn");
  writer.value(isOn);
  writer.key("speed");
  speed.writeJson(writer);
  writer.key("timeSummary");
  writer.value(timeSummary);
  writer.endObject();
}

WidgetTrackingData WidgetTrackingData::fromJson(const json::Json& value) {
  // Filled by position, in the order of the struct's fields and not of the keys.
  return WidgetTrackingData{json::getBool(value, "isOn"), json::getDouble(value, "timeSummary"),
                            ValueWithUnits::fromJson(json::member(value, "distance")),
                            ValueWithUnits::fromJson(json::member(value, "speed"))};
}

}  // namespace korvane
