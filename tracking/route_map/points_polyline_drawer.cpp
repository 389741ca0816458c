/*
 * Thins a route's points to the segments long enough to see, leaves out those that end a pause,
 * and passes the rest on in one call.
 */
#include "tracking/route_map/points_polyline_drawer.hpp"

#include <cmath>
#include <vector>

#include "tracking/route_map/route_line_gradient.hpp"

namespace trellium {

void PointsPolylineDrawer::draw(std::span<const LocationPoint> points,
                                std::span<const platform::Color> colors,
                                platform::GraphicsContext& context,
                                const PointForCoordinate& pointForCoordinate,
                                const ValueOf& valueOf, double minValue, double maxValue,
                                double lineWidth) {
  const SegmentPaint paint{colors, minValue, maxValue, lineWidth};
  if (points.empty()) return;
  const double pixels = pixelsPerUnit(context);
  std::vector<GradientSegment> segments;
  std::size_t from = 0;
  platform::Point start = pointForCoordinate(points[0].coordinate());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const LocationPoint& to = points[i];
    const platform::Point end = pointForCoordinate(to.coordinate());
    if (segmentSkips(std::hypot(end.x - start.x, end.y - start.y) * pixels, lineWidth * pixels,
                     to.pointType(), i + 1 == points.size())) {
      // The start stays at the last point kept, so the next length is measured from there.
      continue;
    }
    if (!to.pointType().isEndPause()) {
      segments.push_back({start, end, valueOf(points[from]), valueOf(to)});
    }
    // Also runs for a pause's end, so the line resumes from that point after the gap.
    from = i;
    start = end;
  }
  drawGradientSegments(context, segments, paint);
}

}  // namespace trellium
