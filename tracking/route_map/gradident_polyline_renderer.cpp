#include "tracking/route_map/gradident_polyline_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "tracking/route_map/route_line_gradient.hpp"

namespace trellium {
namespace {

// Edges included: the bounds of a line running due north have no width and still meet tiles.
bool meets(const platform::Rect& a, const platform::Rect& b) {
  return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
         b.minY() <= a.maxY();
}

// Which side of the line through a and b the point p lies on (the sign of the cross product).
double sideOfLine(platform::MapPoint a, platform::MapPoint b, platform::MapPoint p) {
  return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
}

}  // namespace

GradidentPolylineRenderer::GradidentPolylineRenderer(std::shared_ptr<platform::Polyline> polyline)
    : platform::PolylineRenderer(std::move(polyline)) {}

void GradidentPolylineRenderer::draw(const platform::MapRect& mapRect, double zoomScale,
                                     platform::GraphicsContext& context) {
  const auto* line = dynamic_cast<const GradientPolyline*>(&polyline());
  if (line == nullptr || line->pointCount() == 0 || !line->lineWidthType) return;
  const double width = line->lineWidthType->mapWidth(zoomScale);
  // A stroke reaches half its width beyond its centre line (its round caps too): a tile takes
  // every segment that comes within a line's width of it, so no tile edge notches the line.
  const platform::MapRect reach = mapRect.insetBy(-width, -width);
  // The path's bounding box is the overlay's bounding rect in the renderer's space.
  const platform::MapRect bounds = polyline().boundingMapRect();
  if (bounds.isNull() || !meets(rectForMapRect(reach), rectForMapRect(bounds))) return;
  const SegmentPaint paint{line->colors(), line->minValue, line->maxValue, width};
  const std::span<const platform::MapPoint> mapPoints = line->points();
  const double pixels = pixelsPerUnit(context);
  std::vector<GradientSegment> segments;
  for (const std::vector<std::size_t>& run : visibleRuns(mapPoints, reach)) {
    std::size_t from = run.front();
    for (std::size_t k = 1; k < run.size(); ++k) {
      const std::size_t to = run[k];
      const PointType type = line->pointType(to);
      const double length =
          std::hypot(mapPoints[to].x - mapPoints[from].x, mapPoints[to].y - mapPoints[from].y) *
          pixels;
      if (segmentSkips(length, width * pixels, type, k + 1 == run.size())) continue;
      if (!type.isEndPause()) {
        segments.push_back({pointForMapPoint(mapPoints[from]), pointForMapPoint(mapPoints[to]),
                            line->value(from), line->value(to)});
      }
      from = to;
    }
  }
  drawGradientSegments(context, segments, paint);
}

bool segmentMeetsRect(platform::MapPoint a, platform::MapPoint b, const platform::MapRect& rect) {
  if (rect.isNull()) return false;
  const platform::MapRect box = platform::MapRect::make(std::min(a.x, b.x), std::min(a.y, b.y),
                                                        std::abs(b.x - a.x), std::abs(b.y - a.y));
  if (!box.intersects(rect)) return false;
  // The boxes meet, so the segment misses the rect only when all four corners lie strictly on
  // one side of its line.
  const platform::MapPoint corners[] = {{rect.minX(), rect.minY()},
                                        {rect.maxX(), rect.minY()},
                                        {rect.minX(), rect.maxY()},
                                        {rect.maxX(), rect.maxY()}};
  bool anyAbove = false;
  bool anyBelow = false;
  for (const platform::MapPoint& corner : corners) {
    const double side = sideOfLine(a, b, corner);
    anyAbove = anyAbove || side >= 0;
    anyBelow = anyBelow || side <= 0;
  }
  return anyAbove && anyBelow;
}

std::vector<std::vector<std::size_t>> visibleRuns(std::span<const platform::MapPoint> points,
                                                  const platform::MapRect& rect) {
  std::vector<std::vector<std::size_t>> runs;
  std::vector<std::size_t> current;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (segmentMeetsRect(points[i - 1], points[i], rect)) {
      if (current.empty()) current.push_back(i - 1);
      current.push_back(i);
    } else if (!current.empty()) {
      runs.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) runs.push_back(std::move(current));
  return runs;
}

}  // namespace trellium
