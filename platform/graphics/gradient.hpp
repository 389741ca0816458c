#pragma once

#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform {

/// Colours at locations along a gradient's axis (0 = start, 1 = end).
struct GradientStops {
  std::vector<Color> colors;
  std::vector<double> locations;  // 0...1, one per colour; empty: spaced evenly

  /// The locations to draw with: the given ones when there is one per colour, else even spacing
  /// (a single colour sits at 0).
  std::vector<double> resolvedLocations() const;
  bool operator==(const GradientStops&) const = default;
};

/// Whether a gradient's end colours are continued past its start and end.
struct GradientExtent {
  bool drawsBeforeStart = false;
  bool drawsAfterEnd = false;
  bool operator==(const GradientExtent&) const = default;
};

/// A gradient along the line from `start` to `end` (user-space points).
struct LinearGradient {
  GradientStops stops;
  Point start;
  Point end;
  GradientExtent extent;
  bool operator==(const LinearGradient&) const = default;
};

/// A gradient between two circles (user-space points).
struct RadialGradient {
  GradientStops stops;
  Point startCenter;
  double startRadius = 0;  // points
  Point endCenter;
  double endRadius = 0;  // points
  GradientExtent extent;
  bool operator==(const RadialGradient&) const = default;
};

}  // namespace platform
