#pragma once

#include <functional>
#include <span>

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "tracking/location_point.hpp"

namespace platform {
class GraphicsContext;
}

namespace trellium {

/// Draws a route line into any context (a map picture): every segment, shaded like the map's
/// route line, with no tiling and no culling (drawGradientSegments). Stateless; runs on whatever
/// thread draws.
class PointsPolylineDrawer {
 public:
  using PointForCoordinate = std::function<platform::Point(platform::Coordinate2D)>;
  using ValueOf = std::function<double(const LocationPoint&)>;

  /// `lineWidth` is in the context's points; the others as in SegmentPaint.
  static void draw(std::span<const LocationPoint> points, std::span<const platform::Color> colors,
                   platform::GraphicsContext& context, const PointForCoordinate& pointForCoordinate,
                   const ValueOf& valueOf, double minValue, double maxValue, double lineWidth);
};

}  // namespace trellium
