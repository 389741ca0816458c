/*
 * Composes, inverts and applies 2D affine maps, treating a point as a row vector multiplied from
 * the left. Concatenation therefore applies the left operand first. The translated, scaled and
 * rotated variants put the new step on the left, so it acts on a point before the existing
 * transform does.
 */
#include "platform/graphics/affine_transform.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

AffineTransform AffineTransform::rotation(double radians) {
  double s = std::sin(radians);
  double co = std::cos(radians);
  return AffineTransform{co, s, -s, co, 0, 0};
}

AffineTransform AffineTransform::concatenating(const AffineTransform& t) const {
  return AffineTransform{a * t.a + b * t.c, a * t.b + b * t.d,          c * t.a + d * t.c,
                         c * t.b + d * t.d, tx * t.a + ty * t.c + t.tx, tx * t.b + ty * t.d + t.ty};
}

AffineTransform AffineTransform::translatedBy(double x, double y) const {
  return translation(x, y).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const {
  return scale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotatedBy(double radians) const {
  return rotation(radians).concatenating(*this);
}

std::optional<AffineTransform> AffineTransform::inverted() const {
  double det = a * d - b * c;
  // A zero determinant flattens the plane and cannot be undone; an overflowed or NaN one would
  // spoil the divisions below.
  if (det == 0 || !std::isfinite(det)) return std::nullopt;
  AffineTransform r{d / det, -b / det, -c / det, a / det, 0, 0};
  // Runs the old offset through the inverted linear part and negates it: scale 2 with tx 10 gives
  // a 0.5 and tx -5.
  r.tx = -(tx * r.a + ty * r.c);
  r.ty = -(tx * r.b + ty * r.d);
  return r;
}

Point AffineTransform::apply(Point p) const {
  return Point{a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

// Ignores the translation, and a rotation or flip can make a component negative.
Size AffineTransform::apply(Size s) const {
  return Size{a * s.width + c * s.height, b * s.width + d * s.height};
}

// Returns the upright box around the four mapped corners, so a unit square turned 45 degrees
// yields sides of about 1.414.
Rect AffineTransform::apply(const Rect& r) const {
  Point corners[4] = {apply(Point{r.minX(), r.minY()}), apply(Point{r.maxX(), r.minY()}),
                      apply(Point{r.minX(), r.maxY()}), apply(Point{r.maxX(), r.maxY()})};
  double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
  for (const Point& p : corners) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return Rect::make(x0, y0, x1 - x0, y1 - y0);
}

}  // namespace platform
