#pragma once

// The colouring of a route line, shared by the map's renderer and the picture drawer: each
// segment shades from the colour of its lower value to the colour of its higher value, picked
// from a list of colours that spans the route's minimum to maximum. No line crosses a pause.

#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/gradient.hpp"
#include "tracking/point_type.hpp"

namespace platform {
class GraphicsContext;
}

namespace trellium {

/// The colour `fraction` of the way along `colors`: NaN gives the first colour (clear for no
/// colours); otherwise the fraction is clamped to [0, 1] (a value outside the route's minimum
/// and maximum, or an infinity, never reads outside the list) and the two colours around
/// (n - 1) * fraction are blended.
platform::Color gradientColor(std::span<const platform::Color> colors, double fraction);

/// A two-stop gradient: the colour at min(from, to) at location 0 and the colour at
/// max(from, to) at location 1. Nothing when a colour has a component that is not a number.
std::optional<platform::GradientStops> makeSegmentGradient(std::span<const platform::Color> colors,
                                                           double from, double to);

/// Whether a segment of the line, `length` device pixels long so far, skips the point `to` and
/// reaches on to the next, on a line `width` pixels wide: fixes less than a pixel apart, or less
/// than an eighth of the line's width, cannot be told apart under the line's own round ends (a
/// long trip seen whole has thousands in a pixel, and every stroke costs the same). A pause
/// point or the line's last point always ends a segment, so the pauses' gaps stay where they are.
bool segmentSkips(double length, double width, PointType to, bool last);

/// Device pixels per unit of the context's user space (the geometric mean of its two axes'
/// scales): what turns lengths in the context into pixels for segmentSkips.
double pixelsPerUnit(const platform::GraphicsContext& context);

/// What every segment of one line is drawn with.
struct SegmentPaint {
  std::span<const platform::Color> colors;  // low value to high value
  double minValue = 0;                      // maps to the first colour
  double maxValue = 0;                      // maps to the last colour
  double width = 0;                         // in the context's units
};

/// Segments up to this many line widths long are drawn plain in their higher value's colour.
inline constexpr double kPlainSegmentWidths = 0.4;

/// Draws the segment from `a` (value `valueA`) to `b` (value `valueB`) with round caps and
/// joins, shading from the lower value's colour at its end to the higher value's colour: a
/// radial gradient between circles of the line's width around the two ends, continued past both,
/// as the stroke's paint (a segment shorter than half the width is that high colour throughout,
/// and is stroked plain in it). Nothing when `b` ends a pause (the gap stays empty).
void drawGradientSegment(platform::GraphicsContext& context, platform::Point a, platform::Point b,
                         double valueA, double valueB, bool bEndsPause, const SegmentPaint& paint);

/// One segment of a line to draw: its ends and their values.
struct GradientSegment {
  platform::Point a;
  platform::Point b;
  double valueA = 0;
  double valueB = 0;
};

/// Draws `segments` in order as drawGradientSegment strokes them one by one (none of them ends a
/// pause): painted into a layer of pixels where the context draws into an image
/// (route_line_pixels.hpp), else stroked with Cairo.
void drawGradientSegments(platform::GraphicsContext& context,
                          std::span<const GradientSegment> segments, const SegmentPaint& paint);

}  // namespace trellium
