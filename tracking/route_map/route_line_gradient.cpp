#include "tracking/route_map/route_line_gradient.hpp"

#include <algorithm>
#include <cmath>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"
#include "tracking/color_interpolation.hpp"
#include "tracking/route_map/route_line_pixels.hpp"

namespace trellium {
namespace {

bool isNumber(const platform::Color& c) {
  return !std::isnan(c.red) && !std::isnan(c.green) && !std::isnan(c.blue) && !std::isnan(c.alpha);
}

}  // namespace

platform::Color gradientColor(std::span<const platform::Color> colors, double fraction) {
  if (colors.empty()) return platform::Color::clear();
  if (std::isnan(fraction)) return colors.front();
  const double x = std::clamp(fraction, 0.0, 1.0);
  const double position = static_cast<double>(colors.size() - 1) * x;
  const auto index = static_cast<std::size_t>(std::floor(position));
  const double t = position - static_cast<double>(index);
  const std::size_t next = std::min(colors.size() - 1, index + 1);
  return interpolated(colors[index], colors[next], t);
}

std::optional<platform::GradientStops> makeSegmentGradient(std::span<const platform::Color> colors,
                                                           double from, double to) {
  const platform::Color low = gradientColor(colors, std::min(from, to));
  const platform::Color high = gradientColor(colors, std::max(from, to));
  if (!isNumber(low) || !isNumber(high)) return std::nullopt;
  return platform::GradientStops{{low, high}, {0, 1}};
}

bool segmentSkips(double length, double width, PointType to, bool last) {
  constexpr double kShortest = 1;            // device pixels
  constexpr double kShortestWidths = 0.125;  // of the line's width
  return !last && !to.isEndPause() && !to.isStartPause() &&
         length < std::max(kShortest, width * kShortestWidths);
}

double pixelsPerUnit(const platform::GraphicsContext& context) {
  const platform::AffineTransform t = context.currentTransform();
  return std::sqrt(std::abs(t.a * t.d - t.b * t.c));
}

void drawGradientSegment(platform::GraphicsContext& context, platform::Point a, platform::Point b,
                         double valueA, double valueB, bool bEndsPause, const SegmentPaint& paint) {
  if (bEndsPause) return;
  const double span = paint.maxValue - paint.minValue;
  const double fractionA = (valueA - paint.minValue) / span;
  const double fractionB = (valueB - paint.minValue) / span;
  const std::optional<platform::GradientStops> stops =
      makeSegmentGradient(paint.colors, fractionA, fractionB);
  if (!stops) return;
  platform::Path segment;
  segment.moveTo(a);
  segment.lineTo(b);
  platform::StrokeStyle style;
  style.lineWidth = paint.width;
  style.lineCap = platform::LineCap::round;
  style.lineJoin = platform::LineJoin::round;
  // A gradient between equal colours (a stop, a flat stretch) is that colour: a plain stroke
  // draws the same picture for much less.
  if (stops->colors.front() == stops->colors.back()) {
    context.stroke(segment, stops->colors.front(), style);
    return;
  }
  // The gradient below takes, at each pixel, the last of its circles (the line's width around
  // a point of the segment, continued past both ends) that passes through it. On a segment no
  // longer than half the width every pixel of the stroke, caps included, lies on a circle beyond
  // the higher end, so the whole stroke is the higher value's colour: the same picture, drawn
  // plain (0.4 leaves a margin for the antialiased rim). Most segments of a long trip seen whole
  // are that short.
  if (std::hypot(b.x - a.x, b.y - a.y) <= paint.width * kPlainSegmentWidths) {
    context.stroke(segment, stops->colors.back(), style);
    return;
  }
  // The gradient runs from the lower value's end to the other end.
  const bool fromA = fractionA < fractionB;
  platform::RadialGradient gradient;
  gradient.stops = *stops;
  gradient.startCenter = fromA ? a : b;
  gradient.endCenter = fromA ? b : a;
  gradient.startRadius = paint.width;
  gradient.endRadius = paint.width;
  gradient.extent = {true, true};
  context.stroke(segment, gradient, style);
}

void drawGradientSegments(platform::GraphicsContext& context,
                          std::span<const GradientSegment> segments, const SegmentPaint& paint) {
  // The segments' finite ends, widened by the line's width.
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const GradientSegment& s : segments) {
    for (const platform::Point& p : {s.a, s.b}) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      left = std::min(left, p.x);
      right = std::max(right, p.x);
      top = std::min(top, p.y);
      bottom = std::max(bottom, p.y);
    }
  }
  if (!(left <= right)) return;
  const platform::Rect bounds = platform::Rect::make(left, top, right - left, bottom - top)
                                    .insetBy(-paint.width, -paint.width);
  if (const std::unique_ptr<RouteLinePixels> pixels = RouteLinePixels::over(context, bounds)) {
    pixels->paint(segments, paint);
    pixels->composite(context);
    return;
  }
  for (const GradientSegment& s : segments) {
    drawGradientSegment(context, s.a, s.b, s.valueA, s.valueB, /*bEndsPause=*/false, paint);
  }
}

}  // namespace trellium
