#pragma once

#include "app/bridge/shared/value_with_units.hpp"
#include "app/bridge/shared/widget_texts.hpp"
#include "platform/foundation/json.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// The trip being recorded (isOn) or paused.
/// JSON: {"isOn": Boolean, "timeSummary": seconds, "distance": ValueWithUnits,
///        "speed": ValueWithUnits}.
struct WidgetTrackingData {
  bool isOn = false;
  double timeSummary = 0;  // seconds, the trip's all time
  ValueWithUnits distance;
  ValueWithUnits speed;  // of the trip's last point, 0 without one

  /// A running trip of `distance` metres and `time` seconds whose last point went `speed` m/s.
  /// Its texts are formatted through `texts`, the writer's, kept from second to second.
  static WidgetTrackingData make(CachedWidgetTexts& texts, const trellium::IUnitsProvider& units,
                                 double distance, double time, double speed);

  void writeJson(platform::json::Writer& writer) const;
  static WidgetTrackingData fromJson(const platform::json::Json& json);
  bool operator==(const WidgetTrackingData& other) const = default;
};

}  // namespace korvane
