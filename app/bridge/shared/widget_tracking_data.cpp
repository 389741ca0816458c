#include "app/bridge/shared/widget_tracking_data.hpp"

namespace korvane {

namespace json = platform::json;

WidgetTrackingData WidgetTrackingData::make(CachedWidgetTexts& texts,
                                            const trellium::IUnitsProvider& units, double distance,
                                            double time, double speed) {
  return WidgetTrackingData{true, time, texts.distance(units, distance), texts.speed(units, speed)};
}

json::Json WidgetTrackingData::toJson() const {
  return json::Json{{"isOn", isOn},
                    {"timeSummary", timeSummary},
                    {"distance", distance.toJson()},
                    {"speed", speed.toJson()}};
}

WidgetTrackingData WidgetTrackingData::fromJson(const json::Json& value) {
  return WidgetTrackingData{json::getBool(value, "isOn"), json::getDouble(value, "timeSummary"),
                            ValueWithUnits::fromJson(json::member(value, "distance")),
                            ValueWithUnits::fromJson(json::member(value, "speed"))};
}

}  // namespace korvane
