#pragma once

#include <cstdint>

#include "app/bridge/shared/value_with_units.hpp"
#include "app/bridge/shared/widget_texts.hpp"
#include "platform/foundation/json.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// The all-time totals the widgets show while nothing is recorded.
/// JSON: {"rides": integer, "timeSummary": seconds, "distance": ValueWithUnits}.
struct WidgetStatisticsData {
  std::int64_t rides = 0;
  double timeSummary = 0;  // seconds, the sum of the trips' all times
  ValueWithUnits distance{"0.0", "mile"};

  /// What a reader takes when nothing usable is stored: 0 trips, 0 s, "0.0" "mile".
  static WidgetStatisticsData defaultValue() { return {}; }
  /// `rides` trips of `distance` metres and `time` seconds in all, in the selected units, the
  /// distance formatted through `texts`, the writer's.
  static WidgetStatisticsData make(std::int64_t rides, CachedWidgetTexts& texts,
                                   const trellium::IUnitsProvider& units, double distance,
                                   double time);

  /// The tree the watch message embeds; writeJson() writes the same text without it.
  platform::json::Json toJson() const;
  void writeJson(platform::json::Writer& writer) const;
  static WidgetStatisticsData fromJson(const platform::json::Json& json);
  bool operator==(const WidgetStatisticsData& other) const = default;
};

}  // namespace korvane
