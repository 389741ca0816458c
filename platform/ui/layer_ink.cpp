#include "platform/ui/layer_ink.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <tuple>
#include <utility>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/ui/layer_painter.hpp"
#include "platform/ui/pixel_rects.hpp"

namespace platform {

namespace {

// Above this many pixels, the extents of what a layer drew are narrowed to the pixels it
// covers: an image the size of a dial that only shows a needle.
constexpr int kLargeInkPixels = 128 * 128;

// The pixels of `ink` that the recording covers at all, with a pixel of slack: the recording
// replayed as coverage alone, and the rows and columns with any scanned.
cairo_rectangle_int_t coveredPixels(cairo_surface_t* recording, const cairo_rectangle_int_t& ink) {
  detail::SurfaceHandle coverage(
      cairo_image_surface_create(CAIRO_FORMAT_A8, ink.width, ink.height));
  {
    detail::ContextHandle cr(cairo_create(coverage.get()));
    cairo_set_source_surface(cr.get(), recording, -ink.x, -ink.y);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(coverage.get());
  const unsigned char* pixels = cairo_image_surface_get_data(coverage.get());
  const int stride = cairo_image_surface_get_stride(coverage.get());
  int left = ink.width, right = -1, top = ink.height, bottom = -1;
  for (int row = 0; row < ink.height; ++row) {
    const unsigned char* line = pixels + static_cast<std::ptrdiff_t>(row) * stride;
    int first = 0;
    while (first < ink.width && line[first] == 0) ++first;
    if (first == ink.width) continue;
    int last = ink.width - 1;
    while (line[last] == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, row);
    bottom = row;
  }
  if (right < 0) return {};
  return pixel_rects::intersection(
      ink, {ink.x + left - 1, ink.y + top - 1, right - left + 3, bottom - top + 3});
}

// How far `toPixels` stretches the layer's x and y axes (pixels per point).
std::pair<double, double> densityOf(const cairo_matrix_t& toPixels) {
  return {std::hypot(toPixels.xx, toPixels.yx), std::hypot(toPixels.xy, toPixels.yy)};
}

bool nearlyEqual(double a, double b) {
  return std::fabs(a - b) <= 1e-9 * std::max(std::fabs(a), std::fabs(b));
}

}  // namespace

LayerInk LayerInk::measure(Layer& layer, const cairo_matrix_t& toPixels) {
  LayerInk ink;
  std::tie(ink.scaleX_, ink.scaleY_) = densityOf(toPixels);
  if (!(ink.scaleX_ > 0) || !(ink.scaleY_ > 0) || !std::isfinite(ink.scaleX_) ||
      !std::isfinite(ink.scaleY_)) {
    return ink;  // a collapsed layer paints nothing
  }
  // Recorded, not rasterised, upright at the layer's density: turning it later maps the area.
  detail::SurfaceHandle recording(
      cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
  {
    detail::ContextHandle cr(cairo_create(recording.get()));
    cairo_scale(cr.get(), ink.scaleX_, ink.scaleY_);
    GraphicsContext context(cr.get());
    LayerPainter::paintOwnContent(layer, context);
  }
  double x = 0, y = 0, width = 0, height = 0;
  cairo_recording_surface_ink_extents(recording.get(), &x, &y, &width, &height);
  if (width <= 0 || height <= 0) return ink;
  // A pixel of slack for antialiasing at the edges.
  cairo_rectangle_int_t pixels = pixel_rects::covering(x - 1, y - 1, x + width + 1, y + height + 1);
  if (pixels.width * pixels.height > kLargeInkPixels)
    pixels = coveredPixels(recording.get(), pixels);
  if (pixel_rects::isEmpty(pixels)) return ink;
  ink.area_ = Rect::make(pixels.x / ink.scaleX_, pixels.y / ink.scaleY_, pixels.width / ink.scaleX_,
                         pixels.height / ink.scaleY_);
  return ink;
}

bool LayerInk::fits(const cairo_matrix_t& toPixels) const {
  const auto [scaleX, scaleY] = densityOf(toPixels);
  return nearlyEqual(scaleX, scaleX_) && nearlyEqual(scaleY, scaleY_);
}

cairo_rectangle_int_t LayerInk::pixels(const cairo_matrix_t& toPixels) const {
  if (!area_) return {};
  // A pixel more where the layer lands off the grid it was measured on: glyphs snap to whole
  // pixels and a turned image's filter reaches a pixel past its edge.
  return pixel_rects::grownBy(pixel_rects::mapped(toPixels, *area_), 1);
}

}  // namespace platform
