#include "tracking/route_map/points_polyline_drawer.hpp"

#include "tracking/route_map/route_line_gradient.hpp"

namespace trellium {

void PointsPolylineDrawer::draw(std::span<const LocationPoint> points,
                                std::span<const platform::Color> colors,
                                platform::GraphicsContext& context,
                                const PointForCoordinate& pointForCoordinate,
                                const ValueOf& valueOf, double minValue, double maxValue,
                                double lineWidth) {
  const SegmentPaint paint{colors, minValue, maxValue, lineWidth};
  for (std::size_t i = 1; i < points.size(); ++i) {
    const LocationPoint& from = points[i - 1];
    const LocationPoint& to = points[i];
    drawGradientSegment(context, pointForCoordinate(from.coordinate()),
                        pointForCoordinate(to.coordinate()), valueOf(from), valueOf(to),
                        to.pointType().isEndPause(), paint);
  }
}

}  // namespace trellium
