#include "tracking/route_map/gradident_polyline_renderer.hpp"

#include <cmath>

#include "tracking/route_map/route_line_gradient.hpp"

namespace trellium {
namespace {

// Edges included: the bounds of a line running due north have no width and still meet tiles.
bool meets(const platform::Rect& a, const platform::Rect& b) {
  return a.minX() <= b.maxX() && b.minX() <= a.maxX() && a.minY() <= b.maxY() &&
         b.minY() <= a.maxY();
}

}  // namespace

GradidentPolylineRenderer::GradidentPolylineRenderer(std::shared_ptr<platform::Polyline> polyline)
    : platform::PolylineRenderer(std::move(polyline)) {}

void GradidentPolylineRenderer::draw(const platform::MapRect& mapRect, double zoomScale,
                                     platform::GraphicsContext& context) {
  // The path's bounding box is the overlay's bounding rect in the renderer's space.
  const platform::MapRect bounds = polyline().boundingMapRect();
  if (bounds.isNull() || !meets(rectForMapRect(mapRect), rectForMapRect(bounds))) return;
  const auto* line = dynamic_cast<const GradientPolyline*>(&polyline());
  if (line == nullptr || line->locationPoints().empty() || !line->lineWidthType) return;
  const SegmentPaint paint{line->colors(), line->minValue, line->maxValue,
                           line->lineWidthType->mapWidth(zoomScale)};
  const std::vector<platform::MapPoint>& mapPoints = line->points();
  const std::vector<LocationPointPtr>& points = line->locationPoints();
  for (const std::vector<std::size_t>& run : visibleRuns(mapPoints, mapRect)) {
    std::size_t from = run.front();
    for (std::size_t k = 1; k < run.size(); ++k) {
      const std::size_t to = run[k];
      const PointType type = points[to]->pointType();
      const double length =
          std::hypot(mapPoints[to].x - mapPoints[from].x, mapPoints[to].y - mapPoints[from].y) *
          zoomScale;
      if (segmentSkips(length, type, k + 1 == run.size())) continue;
      drawGradientSegment(context, pointForMapPoint(mapPoints[from]),
                          pointForMapPoint(mapPoints[to]), line->valueOf(*points[from]),
                          line->valueOf(*points[to]), type.isEndPause(), paint);
      from = to;
    }
  }
}

std::vector<std::vector<std::size_t>> visibleRuns(std::span<const platform::MapPoint> points,
                                                  const platform::MapRect& rect) {
  std::vector<std::vector<std::size_t>> runs;
  std::vector<std::size_t> current;
  const std::size_t n = points.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (rect.contains(points[i])) {
      if (i > 0 && !rect.contains(points[i - 1])) current.push_back(i - 1);
      current.push_back(i);
      if (i + 1 < n && !rect.contains(points[i + 1])) current.push_back(i + 1);
    } else if (!current.empty()) {
      runs.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) runs.push_back(std::move(current));
  return runs;
}

}  // namespace trellium
