/*
 * Does the arithmetic of map rects on their edges: tests of containment and overlap, the shared
 * part, the union and the inset. Methods that compare or combine rects deal with null first,
 * because its infinite origin would spoil the sums on the edges. Since null adds nothing to a
 * union, it can serve as the starting value when rects are gathered one by one.
 */
#include "platform/maps/map_rect.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

MapRect MapRect::null() {
  constexpr double infinity = std::numeric_limits<double>::infinity();
  return make(infinity, infinity, 0, 0);
}

bool MapRect::isNull() const {
  // One infinite origin coordinate is enough; the size is not looked at.
  return std::isinf(origin.x) || std::isinf(origin.y);
}

bool MapRect::contains(MapPoint point) const {
  return !isNull() && point.x >= minX() && point.x < maxX() && point.y >= minY() &&
         point.y < maxY();
}

bool MapRect::contains(const MapRect& other) const {
  // Edges are inclusive here, unlike for a point, so a rect contains itself.
  return !isNull() && !other.isNull() && other.minX() >= minX() && other.maxX() <= maxX() &&
         other.minY() >= minY() && other.maxY() <= maxY();
}

bool MapRect::intersects(const MapRect& other) const {
  return !isNull() && !other.isNull() && minX() <= other.maxX() && other.minX() <= maxX() &&
         minY() <= other.maxY() && other.minY() <= maxY();
}

std::optional<MapRect> MapRect::intersection(const MapRect& other) const {
  // Rects that only touch pass: x ranges 0 to 10 and 10 to 20 share a part at x 10 of width 0.
  // Rects apart must leave here, or the width below would be negative.
  if (!intersects(other)) return std::nullopt;
  const double x0 = std::max(minX(), other.minX());
  const double y0 = std::max(minY(), other.minY());
  const double x1 = std::min(maxX(), other.maxX());
  const double y1 = std::min(maxY(), other.maxY());
  return make(x0, y0, x1 - x0, y1 - y0);
}

MapRect MapRect::unionWith(const MapRect& other) const {
  // Without these two exits the null rect's infinite max edge would win below and give an infinite
  // width.
  if (isNull()) return other;
  if (other.isNull()) return *this;
  const double x0 = std::min(minX(), other.minX());
  const double y0 = std::min(minY(), other.minY());
  const double x1 = std::max(maxX(), other.maxX());
  const double y1 = std::max(maxY(), other.maxY());
  return make(x0, y0, x1 - x0, y1 - y0);
}

MapRect MapRect::insetBy(double dx, double dy) const {
  if (isNull()) return *this;
  // The inset comes off both sides: width 10 with dx 2 leaves 6, while dx 6 would leave -2 and is
  // held at 0.
  return make(origin.x + dx, origin.y + dy, std::max(0.0, size.width - 2 * dx),
              std::max(0.0, size.height - 2 * dy));
}

MapRect boundingMapRect(std::span<const MapPoint> points) {
  // Taking front() of an empty span is undefined, so this test must come first.
  if (points.empty()) return MapRect::null();
  double x0 = points.front().x, x1 = x0;
  double y0 = points.front().y, y1 = y0;
  for (const MapPoint& p : points) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return MapRect::make(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace platform
