#pragma once

// ImagePixels: the pixel surface behind an image, either given at once or made on first use,
// so that an image whose size is known up front (an SVG asset) costs nothing until something
// draws or reads it.

#include <cairo.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

class ImagePixels {
 public:
  /// Makes the pixels: an ARGB32 image surface of the promised size, owned by the caller.
  using Maker = std::function<cairo_surface_t*()>;

  /// Pixels already made (an ARGB32 image surface).
  explicit ImagePixels(std::shared_ptr<cairo_surface_t> surface);
  /// Pixels of `width` × `height` that `make` draws when they are first asked for, once, on
  /// whichever thread asks first.
  ImagePixels(int width, int height, Maker make);

  int width() const { return width_; }
  int height() const { return height_; }
  /// Bytes from one row to the next.
  int stride() const { return stride_; }
  /// The surface, made now if it was not yet. Never draw into it.
  cairo_surface_t* surface() const;

 private:
  int width_;
  int height_;
  int stride_;
  mutable std::once_flag made_;
  mutable Maker make_;  // dropped once it has run, with whatever it held
  mutable std::shared_ptr<cairo_surface_t> surface_;
};

}  // namespace platform
