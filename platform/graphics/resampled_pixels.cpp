#include "platform/graphics/resampled_pixels.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "platform/graphics/cairo_handles.hpp"

namespace platform {

namespace {

// The pixels of an ARGB image that hold any alpha (an empty rect for a clear image).
cairo_rectangle_int_t inkedPixelsOf(cairo_surface_t* image) {
  cairo_surface_flush(image);
  const int width = cairo_image_surface_get_width(image);
  const int height = cairo_image_surface_get_height(image);
  const int stride = cairo_image_surface_get_stride(image);
  const unsigned char* data = cairo_image_surface_get_data(image);
  int left = width, right = -1, top = height, bottom = -1;
  for (int row = 0; row < height; ++row) {
    const auto* line = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t{row} * stride);
    int first = 0;
    while (first < width && (line[first] >> 24) == 0) ++first;
    if (first == width) continue;
    int last = width - 1;
    while ((line[last] >> 24) == 0) --last;
    left = std::min(left, first);
    right = std::max(right, last);
    top = std::min(top, row);
    bottom = row;
  }
  if (right < 0) return {};
  return {left, top, right - left + 1, bottom - top + 1};
}

// Far past any surface; keeps the integer conversion defined (the size check refuses it).
constexpr double kFarPixels = 1 << 28;

// Resampled pixels are kept up to this many times the image's own, or this many for a small one.
constexpr double kGrowth = 4;
constexpr double kSmallPixels = 256 * 256;

bool sameMapping(const cairo_matrix_t& a, const cairo_matrix_t& b) {
  return a.xx == b.xx && a.yx == b.yx && a.xy == b.xy && a.yy == b.yy && a.x0 == b.x0 &&
         a.y0 == b.y0;
}

// The whole device pixels that `rect` of the image covers once mapped by `toDevice`.
cairo_rectangle_int_t deviceBoxOf(const cairo_matrix_t& toDevice, double x0, double y0, double x1,
                                  double y1) {
  double xs[4] = {x0, x1, x0, x1};
  double ys[4] = {y0, y0, y1, y1};
  for (int i = 0; i < 4; ++i) cairo_matrix_transform_point(&toDevice, &xs[i], &ys[i]);
  auto clamped = [](double v) { return std::clamp(v, -kFarPixels, kFarPixels); };
  const int left = static_cast<int>(std::floor(clamped(*std::min_element(xs, xs + 4))));
  const int top = static_cast<int>(std::floor(clamped(*std::min_element(ys, ys + 4))));
  const int right = static_cast<int>(std::ceil(clamped(*std::max_element(xs, xs + 4))));
  const int bottom = static_cast<int>(std::ceil(clamped(*std::max_element(ys, ys + 4))));
  return {left, top, right - left, bottom - top};
}

}  // namespace

std::optional<ResampledPixels::Placed> ResampledPixels::at(cairo_surface_t* image,
                                                           const cairo_matrix_t& toDevice) {
  for (const double v :
       {toDevice.xx, toDevice.yx, toDevice.xy, toDevice.yy, toDevice.x0, toDevice.y0}) {
    if (!std::isfinite(v)) return std::nullopt;
  }
  std::lock_guard lock(mutex_);
  if (mapping_ && sameMapping(*mapping_, toDevice)) return placed_;
  if (!ink_) ink_ = inkedPixelsOf(image);
  // How far a device pixel's filter reaches into the image: a pixel for a bilinear sample, the
  // shrink factor when the image is drawn smaller.
  const double shrink =
      1 / std::min(std::hypot(toDevice.xx, toDevice.yx), std::hypot(toDevice.xy, toDevice.yy));
  const double reach = std::ceil(std::clamp(shrink, 1.0, 16.0)) + 1;
  const cairo_rectangle_int_t box =
      ink_->width <= 0 ? cairo_rectangle_int_t{}
                       : deviceBoxOf(toDevice, ink_->x - reach, ink_->y - reach,
                                     ink_->x + ink_->width + reach, ink_->y + ink_->height + reach);
  const double imagePixels =
      double(cairo_image_surface_get_width(image)) * double(cairo_image_surface_get_height(image));
  if (double(box.width) * double(box.height) > kGrowth * imagePixels + kSmallPixels)
    return std::nullopt;  // drawn much larger: its clip keeps the draw small, not this
  cairo_surface_t* pixels = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(box.width, 1),
                                                       std::max(box.height, 1));
  if (box.width > 0 && box.height > 0) {
    detail::ContextHandle cr(cairo_create(pixels));
    cairo_translate(cr.get(), -box.x, -box.y);
    cairo_transform(cr.get(), &toDevice);
    cairo_set_source_surface(cr.get(), image, 0, 0);
    // As the image is drawn: its edge pixels continue past it, and its owner clips.
    cairo_pattern_set_extend(cairo_get_source(cr.get()), CAIRO_EXTEND_PAD);
    cairo_paint(cr.get());
  }
  cairo_surface_flush(pixels);
  placed_ =
      Placed{std::shared_ptr<cairo_surface_t>(pixels, detail::CairoSurfaceRelease{}), box.x, box.y};
  mapping_ = toDevice;
  return placed_;
}

}  // namespace platform
