/*
 * Sets up an offscreen Cairo canvas measured in points and turns what was drawn on it into an
 * image, either by copying the pixels or by giving the surface away, after which the canvas is
 * finished.
 */
#include "platform/graphics/image_context.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {
// The small subtraction absorbs rounding noise: 300.0000000001 gives 300, while 300.2 gives 301.
// Negative sizes become 0.
int pixels(double points, double scale) {
  return std::max(0, static_cast<int>(std::ceil(points * scale - 1e-9)));
}
}  // namespace

ImageContext::ImageContext(Size size, double scale, Opacity opacity)
    : size_(size), scale_(scale > 0 ? scale : 1) {
  surface_.reset(cairo_image_surface_create(
      opacity == Opacity::opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
      pixels(size.width, scale_), pixels(size.height, scale_)));
  detail::ContextHandle cr(cairo_create(surface_.get()));
  cairo_scale(cr.get(), scale_, scale_);
  context_ = std::make_unique<GraphicsContext>(cr.get());
}

int ImageContext::pixelWidth() const {
  return cairo_image_surface_get_width(surface_.get());
}
int ImageContext::pixelHeight() const {
  return cairo_image_surface_get_height(surface_.get());
}

std::shared_ptr<const Image> ImageContext::makeImage() const {
  if (pixelWidth() == 0 || pixelHeight() == 0) return nullptr;
  cairo_surface_flush(surface_.get());
  // Already ARGB32, so adopt keeps this copy without converting it; an opaque canvas gains full
  // alpha here.
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixelWidth(), pixelHeight());
  detail::ContextHandle cr(cairo_create(copy));
  cairo_set_source_surface(cr.get(), surface_.get(), 0, 0);
  cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr.get());
  return Image::adopt(copy, scale_);
}

std::shared_ptr<const Image> ImageContext::takeImage() && {
  if (pixelWidth() == 0 || pixelHeight() == 0) return nullptr;
  context_.reset();  // its cairo context holds the surface
  cairo_surface_flush(surface_.get());
  // An opaque canvas is RGB24, so adopt still converts it.
  return Image::adopt(surface_.release(), scale_);
}

}  // namespace platform
