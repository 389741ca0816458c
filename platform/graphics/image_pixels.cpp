/*
 * Holds a pixel surface that either exists from the start or is made by the first call to
 * surface(), with width, height and stride known in both cases without running the maker.
 */
#include "platform/graphics/image_pixels.hpp"

#include <string>

#include "platform/foundation/fatal_error.hpp"
#include "platform/graphics/cairo_handles.hpp"

namespace platform {

ImagePixels::ImagePixels(std::shared_ptr<cairo_surface_t> surface)
    : width_(cairo_image_surface_get_width(surface.get())),
      height_(cairo_image_surface_get_height(surface.get())),
      stride_(cairo_image_surface_get_stride(surface.get())),
      surface_(std::move(surface)) {
  // Uses up the flag, so surface() never calls the empty make_.
  std::call_once(made_, [] {});
}

ImagePixels::ImagePixels(int width, int height, Maker make)
    : width_(width),
      height_(height),
      stride_(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)),
      make_(std::move(make)) {}

cairo_surface_t* ImagePixels::surface() const {
  // Other threads wait here until the maker has finished; if it throws, the flag stays unset and
  // the next call tries again.
  std::call_once(made_, [this] {
    detail::SurfaceHandle made(make_());
    // Frees what the maker captured, such as a tint's source pixels.
    make_ = nullptr;
    // A maker that breaks its promise would leave every size the image reported wrong.
    if (!made || cairo_image_surface_get_width(made.get()) != width_ ||
        cairo_image_surface_get_height(made.get()) != height_ ||
        cairo_image_surface_get_stride(made.get()) != stride_) {
      fatalError("Deferred image pixels are not the " + std::to_string(width_) + " x " +
                 std::to_string(height_) + " promised");
    }
    cairo_surface_flush(made.get());
    surface_ = std::shared_ptr<cairo_surface_t>(made.release(), detail::CairoSurfaceRelease{});
  });
  return surface_.get();
}

}  // namespace platform
