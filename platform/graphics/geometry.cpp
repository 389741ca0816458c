/*
 * Works out rectangle edges, containment, overlap and insets in plain floating-point arithmetic.
 * Most operations go through the min and max edges or standardized(), so a rect built with a
 * negative width or height acts like its mirror. The methods return new values and leave the rect
 * unchanged.
 */
#include "platform/graphics/geometry.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

double Rect::minX() const {
  return std::min(origin.x, origin.x + size.width);
}
double Rect::maxX() const {
  return std::max(origin.x, origin.x + size.width);
}
// Needs no standardizing: origin 10 with width -4 gives 8, the middle of 6 to 10.
double Rect::midX() const {
  return origin.x + size.width / 2;
}
double Rect::minY() const {
  return std::min(origin.y, origin.y + size.height);
}
double Rect::maxY() const {
  return std::max(origin.y, origin.y + size.height);
}
double Rect::midY() const {
  return origin.y + size.height / 2;
}

bool Rect::isEmpty() const {
  return size.width == 0 || size.height == 0;
}

Rect Rect::standardized() const {
  return make(minX(), minY(), maxX() - minX(), maxY() - minY());
}

// Rounds edges, not sizes: x 0.5 with width 2 spans 0.5 to 2.5 and becomes 0 to 3, so the width is
// 3.
Rect Rect::integral() const {
  Rect r = standardized();
  double x0 = std::floor(r.minX());
  double y0 = std::floor(r.minY());
  return make(x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0);
}

Rect Rect::offsetBy(double dx, double dy) const {
  return Rect{origin.offsetBy(dx, dy), size};
}

// The result is not clamped: a width of 10 inset by 6 becomes -2.
Rect Rect::insetBy(double dx, double dy) const {
  Rect r = standardized();
  return make(r.origin.x + dx, r.origin.y + dy, r.size.width - 2 * dx, r.size.height - 2 * dy);
}

Rect Rect::inset(const EdgeInsets& insets) const {
  Rect r = standardized();
  return make(r.origin.x + insets.left, r.origin.y + insets.top,
              r.size.width - insets.left - insets.right,
              r.size.height - insets.top - insets.bottom);
}

bool Rect::contains(Point point) const {
  return !isEmpty() && point.x >= minX() && point.x < maxX() && point.y >= minY() &&
         point.y < maxY();
}

// Max edges count as inside here, unlike for a point, so a non-empty rect contains itself.
bool Rect::contains(const Rect& other) const {
  return !isEmpty() && other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
         other.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const {
  return intersection(other).has_value();
}

std::optional<Rect> Rect::intersection(const Rect& other) const {
  double x0 = std::max(minX(), other.minX());
  double x1 = std::min(maxX(), other.maxX());
  double y0 = std::max(minY(), other.minY());
  double y1 = std::min(maxY(), other.maxY());
  if (x1 <= x0 || y1 <= y0) return std::nullopt;
  return make(x0, y0, x1 - x0, y1 - y0);
}

// A zero rect joined with one at (5, 5) sized 2 by 2 gives (0, 0) sized 7 by 7.
Rect Rect::unionWith(const Rect& other) const {
  double x0 = std::min(minX(), other.minX());
  double y0 = std::min(minY(), other.minY());
  return make(x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0);
}

}  // namespace platform
