#pragma once

#include <string>

#include "app/core/route_manager_state.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/json_writer.hpp"

namespace korvane {

/// What the Today widget shows: the recorder's state and two finished texts.
/// JSON: {"routeManagerState": 0, 1 or 2, "distance": text, "timeSummary": text}.
struct WidgetData {
  RouteManagerState routeManagerState = RouteManagerState::readyToRecord;
  std::string distance;     // "2.3km": the number and the unit title with nothing between
  std::string timeSummary;  // "05:07", hours only from an hour on

  /// When nothing usable is stored: ready, both texts empty.
  static WidgetData defaultValue() { return {}; }

  void writeJson(platform::json::Writer& writer) const;
  /// A "routeManagerState" other than 0, 1 or 2 does not decode.
  static WidgetData fromJson(const platform::json::Json& json);
  /// State, and both texts by canonical equivalence.
  bool operator==(const WidgetData& other) const;
};

}  // namespace korvane
