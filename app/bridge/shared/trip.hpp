#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/shared/value_with_units.hpp"
#include "platform/foundation/json.hpp"

namespace korvane {

/// One point of the last trip's speed graph (the design's `Point`; named apart from the
/// geometry point). JSON: {"x": minutes, "y": speed}.
struct GraphPoint {
  double x = 0;  // minutes since the start, paused time left out
  double y = 0;  // speed in the selected speed unit
  bool operator==(const GraphPoint&) const = default;
};

/// The speed graph. JSON: {"speedUnits": text, "points": [GraphPoint, ...]}.
struct GraphData {
  /// The most points the app writes, and so the most a reader takes: the suite is shared, and
  /// a foreign writer's million points would cost the widgets dearly for nothing they can show.
  static constexpr std::size_t kMaxPoints = 50;

  std::string speedUnits;
  std::vector<GraphPoint> points;  // at most kMaxPoints, in ascending x

  /// What the app sends while a trip's curve is still being made: no unit (a made curve always
  /// has one) and no points. The widget then draws no plot at all, rather than an empty one.
  static GraphData pending() { return {}; }
  bool isPending() const { return speedUnits.empty() && points.empty(); }

  platform::json::Json toJson() const;
  /// Takes the first kMaxPoints points; those beyond are ignored unread.
  static GraphData fromJson(const platform::json::Json& json);
  bool operator==(const GraphData& other) const;
};

/// The newest saved trip as the last-trip widget shows it. JSON: {"name", "timeSummary",
/// "distance": ValueWithUnits, "imageURL" (left out when there is none), "graphData"}; the
/// suite's "null" stands for no trip.
struct Trip {
  std::string name;
  std::string timeSummary;  // "00:05:07": hours always shown
  ValueWithUnits distance;
  std::optional<std::string> imageURL;  // absolute URL text of the preview file
  GraphData graphData;

  platform::json::Json toJson() const;
  /// An "imageURL" that is not an absolute URL does not decode; a null one reads as none.
  static Trip fromJson(const platform::json::Json& json);
  bool operator==(const Trip& other) const;
};

/// The suite's last-trip value: a trip, or no trip.
struct LastTripPayload {
  std::optional<Trip> trip;

  /// The trip's JSON, or null.
  platform::json::Json toJson() const;
  static LastTripPayload fromJson(const platform::json::Json& json);
  bool operator==(const LastTripPayload&) const = default;
};

}  // namespace korvane
