#pragma once

// HorizontalGraphView: the last trip's speed over time in the large last-trip widget: a grid, a
// smooth curve with a gradient area under it, five time labels under the plot and three value
// labels with the "hh:mm" caption to its right.
//
// The plot's top is yMax, the largest speed cut to an integer and rounded up to an even one, so
// the middle line reads a whole number; a largest speed above an even yMax (38.5 over 38) rises
// above the plot, which is not clipped. The curve and its area are left out when the widget is
// a placeholder, when there are no points, and whenever scaling could not be done soundly: a
// largest x or a yMax of 0 or less, or any value that is not finite or beyond kGraphValueLimit.
// The grid and the labels are drawn in every case. A curve with more points than the plot has
// half-point columns is drawn through each column's lowest and highest point, so drawing costs
// time linear in the points however many a writer of the suite put there.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/bridge/shared/trip.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/path.hpp"
#include "platform/widgets/view.hpp"

namespace quillet {

/// Speeds and minutes beyond this are not drawn (no trip comes near it).
inline constexpr double kGraphValueLimit = 1e9;

struct HorizontalGraphData {
  struct Line {
    double radius = 0;  // how far the control points stand off a segment's ends, of its run
    double width = 0;   // the curve's stroke, points
  };
  std::string speedUnits;
  Line line;
  std::vector<korvane::GraphPoint> points;  // x in minutes, y in the speed unit, as given
};

/// The plot's top value: the largest finite speed (0 without points), clamped to the limit, cut
/// toward zero, and raised by one when odd.
std::int64_t graphAxisMaximum(const std::vector<korvane::GraphPoint>& points);

/// The five time labels under the vertical grid lines, "hh:mm" of 0, 1/5, ... 4/5 of the
/// largest x (all "00:00" without points; empty for a value out of range).
std::array<std::string, 5> graphTimeLabels(const std::vector<korvane::GraphPoint>& points);

/// The curve through the points in a plot of `size`, from its bottom-left corner; nothing when
/// it is not drawn (see above).
std::optional<platform::Path> graphCurve(const HorizontalGraphData& data, platform::Size size);

/// Reads the redaction reasons from the environment; fills the space it is offered.
platform::widgets::View HorizontalGraphView(const HorizontalGraphData& data);

}  // namespace quillet
