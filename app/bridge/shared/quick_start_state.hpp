#pragma once

#include <variant>

#include "app/bridge/shared/widget_statistics_data.hpp"
#include "app/bridge/shared/widget_tracking_data.hpp"
#include "platform/foundation/json.hpp"

namespace korvane {

/// What the quick-start widget shows: the totals (raw value 0) or the running trip (1).
/// JSON: {"rawValue": 0 or 1, "associatedValue": the case's record}.
struct QuickStartState {
  std::variant<WidgetStatisticsData, WidgetTrackingData> value;

  static QuickStartState statistics(WidgetStatisticsData data) { return {std::move(data)}; }
  static QuickStartState tracking(WidgetTrackingData data) { return {std::move(data)}; }
  /// When nothing usable is stored: the default statistics.
  static QuickStartState defaultValue() { return statistics(WidgetStatisticsData::defaultValue()); }

  /// The tracking record; nullptr in the statistics case.
  const WidgetTrackingData* trackingData() const { return std::get_if<WidgetTrackingData>(&value); }

  void writeJson(platform::json::Writer& writer) const;
  /// Reads "rawValue" first; any raw value but 0 and 1 fails with the message "unknownValue".
  static QuickStartState fromJson(const platform::json::Json& json);
  /// The same case with equal records.
  bool operator==(const QuickStartState& other) const = default;
};

}  // namespace korvane
