/*
 * Maps between flat map points and view points, and picks the zoom scale that fits a region into a
 * view. The point conversions and the turned bounds go through one transform or its inverse, so
 * drawing and hit positions agree. Offsets are taken from the centre and added back afterwards,
 * which keeps the transformed numbers small.
 */
#include "platform/maps/map_viewport.hpp"

#include <algorithm>
#include <numbers>

namespace platform {
namespace {

double radians(double degrees) {
  return degrees * std::numbers::pi / 180.0;
}

}  // namespace

MapRect MapViewport::mapRect() const {
  const double width = size.width / zoomScale;
  const double height = size.height / zoomScale;
  return MapRect::make(center.x - width / 2, center.y - height / 2, width, height);
}

MapRect MapViewport::coveredMapRect() const {
  if (heading == 0) return mapRect();
  const Rect bounds = Rect::make(0, 0, size.width, size.height);
  // There is no inverse when the zoom scale is zero.
  const auto toMap = transformFromMapSpace(center).inverted();
  if (!toMap) return mapRect();
  const Rect covered = toMap->apply(bounds);
  return MapRect::make(center.x + covered.minX(), center.y + covered.minY(), covered.width(),
                       covered.height());
}

Point MapViewport::pointForMapPoint(MapPoint point) const {
  return transformFromMapSpace(center).apply(Point{point.x - center.x, point.y - center.y});
}

MapPoint MapViewport::mapPointForPoint(Point point) const {
  const auto toMap = transformFromMapSpace(center).inverted();
  if (!toMap) return center;
  const Point relative = toMap->apply(point);
  return MapPoint{center.x + relative.x, center.y + relative.y};
}

AffineTransform MapViewport::transformFromMapSpace(MapPoint origin) const {
  // Order matters: scaling and turning happen about the centre, which only then moves to the
  // view's middle. At scale 2, heading 0, a point 10 east lands 20 right of it.
  return AffineTransform::translation(origin.x - center.x, origin.y - center.y)
      .concatenating(AffineTransform::scale(zoomScale, zoomScale))
      .concatenating(AffineTransform::rotation(-radians(heading)))
      .concatenating(AffineTransform::translation(size.width / 2, size.height / 2));
}

MapViewport fitRegion(const CoordinateRegion& region, Size viewSize, double heading) {
  const MapRect wanted = mapRectForRegion(region);
  double scale = kMaximumZoomScale;
  if (wanted.size.width > 0) scale = std::min(scale, viewSize.width / wanted.size.width);
  // The smaller ratio wins: a 100 by 100 region in a 400 by 200 view gets scale 2, showing 200 by
  // 100.
  if (wanted.size.height > 0) scale = std::min(scale, viewSize.height / wanted.size.height);
  // A zero scale would make mapRect() divide by zero.
  if (!(scale > 0)) scale = kMaximumZoomScale;  // a view without size
  return MapViewport{wanted.center(), scale, heading, viewSize};
}

MapRect fittedMapRect(const CoordinateRegion& region, Size viewSize) {
  return fitRegion(region, viewSize).mapRect();
}

}  // namespace platform
