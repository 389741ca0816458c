/*
 * Does the rectangle arithmetic for whole pixels and converts from fractional boxes to them. Rects
 * are half-open: the right and bottom edges, x + width and y + height, lie just outside. mapped()
 * transforms a rect's corners and hands their extremes to covering(), which rounds outward so that
 * no partly covered pixel is lost.
 */
#include "platform/ui/pixel_rects.hpp"

#include <algorithm>
#include <cmath>

namespace platform::pixel_rects {

bool isEmpty(const cairo_rectangle_int_t& r) {
  return r.width <= 0 || r.height <= 0;
}

cairo_rectangle_int_t intersection(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  const int x0 = std::max(a.x, b.x);
  const int y0 = std::max(a.y, b.y);
  const int x1 = std::min(a.x + a.width, b.x + b.width);
  const int y1 = std::min(a.y + a.height, b.y + b.height);
  // Rects that only touch share nothing: x 0 to 10 and x 10 to 20 give x0 = x1 = 10, hence the
  // empty rect.
  if (x1 <= x0 || y1 <= y0) return {};
  return {x0, y0, x1 - x0, y1 - y0};
}

cairo_rectangle_int_t unionOf(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b) {
  // An empty rect still has an origin, which would stretch the result towards it if it took part
  // in the minimum.
  if (isEmpty(a)) return b;
  if (isEmpty(b)) return a;
  const int x0 = std::min(a.x, b.x);
  const int y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.width, b.x + b.width);
  const int y1 = std::max(a.y + a.height, b.y + b.height);
  return {x0, y0, x1 - x0, y1 - y0};
}

cairo_rectangle_int_t grownBy(const cairo_rectangle_int_t& r, int pixels) {
  // Without this, growing an empty rect by 2 would produce a 4-pixel area out of nothing.
  if (isEmpty(r)) return r;
  return {r.x - pixels, r.y - pixels, r.width + 2 * pixels, r.height + 2 * pixels};
}

cairo_rectangle_int_t covering(double x0, double y0, double x1, double y1) {
  // Far past any frame; keeps the integer conversion defined.
  constexpr double kLimit = 1 << 28;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
      x1 <= x0 || y1 <= y0) {
    return {};
  }
  // Floor and ceil widen the box: 0.2 to 1.5 becomes 0 to 2, two pixels wide. The clamp also keeps
  // right - left within an int, at most twice kLimit.
  const int left = static_cast<int>(std::floor(std::clamp(x0, -kLimit, kLimit)));
  const int top = static_cast<int>(std::floor(std::clamp(y0, -kLimit, kLimit)));
  const int right = static_cast<int>(std::ceil(std::clamp(x1, -kLimit, kLimit)));
  const int bottom = static_cast<int>(std::ceil(std::clamp(y1, -kLimit, kLimit)));
  return {left, top, right - left, bottom - top};
}

cairo_rectangle_int_t mapped(const cairo_matrix_t& toPixels, const Rect& rect) {
  // All four corners are needed, since a rotation or a flip can make any of them the outermost.
  // With x scaled by -1, 0 to 10 maps to 0 to -10, and the minimum and maximum put the edges back
  // in order.
  double xs[4] = {rect.minX(), rect.maxX(), rect.minX(), rect.maxX()};
  double ys[4] = {rect.minY(), rect.minY(), rect.maxY(), rect.maxY()};
  for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&toPixels, &xs[i], &ys[i]);
  return covering(*std::min_element(xs, xs + 4), *std::min_element(ys, ys + 4),
                  *std::max_element(xs, xs + 4), *std::max_element(ys, ys + 4));
}

}  // namespace platform::pixel_rects
