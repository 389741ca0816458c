#pragma once

// ResampledPixels: an image's pixels as last drawn turned, scaled or between pixels, resampled
// once onto whole device pixels, so that the next draw at the same place is a plain copy. It
// also keeps a drawing exact when it is done in parts: Cairo resamples a clipped part from its
// own first pixel and rounds a little differently from a draw of the whole, so a frame repainted
// in bands would differ from one painted whole by a level or two along the image's edges.

#include <cairo.h>

#include <memory>
#include <mutex>
#include <optional>

namespace platform {

class ResampledPixels {
 public:
  /// Resampled pixels and where they lie in the device space they were made for.
  struct Placed {
    std::shared_ptr<cairo_surface_t> surface;
    int x = 0;  // device pixels
    int y = 0;  // device pixels
  };

  /// `image` mapped by `toDevice` (its pixels to device pixels, shifted by less than a pixel),
  /// covering what the image inks: made for a new mapping, kept for the same one. Nothing when
  /// the mapping enlarges the image so much that keeping its pixels would cost too much memory.
  std::optional<Placed> at(cairo_surface_t* image, const cairo_matrix_t& toDevice);

 private:
  std::mutex mutex_;  // guards the members below: an image may be drawn on several threads
  std::optional<cairo_rectangle_int_t> ink_;  // image pixels holding any alpha, measured once
  std::optional<cairo_matrix_t> mapping_;     // what `placed_` was made for
  Placed placed_;
};

}  // namespace platform
