#pragma once

// ImageContext: an offscreen canvas of a size in points at a scale, for drawing an image.
//
// Invariants:
//  1. The canvas is ceil(size × scale) pixels each way; the context's user space is in points
//     (its transform starts as a scale by `scale`), origin at the top left.
//  2. makeImage() copies the pixels: drawing on afterwards does not change images already made.
//     takeImage() hands the pixels over without a copy and ends the canvas (no context after it).

#include <memory>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image.hpp"

namespace platform {

class ImageContext {
 public:
  /// Whether the canvas keeps an alpha channel.
  enum class Opacity : bool { translucent, opaque };

  /// A transparent canvas, or an opaque one (starting black, no alpha channel kept).
  ImageContext(Size size, double scale, Opacity opacity = Opacity::translucent);

  GraphicsContext& context() { return *context_; }
  Size size() const { return size_; }
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;

  /// The pixels drawn so far as an image at this scale; nullptr for a canvas with no pixels.
  std::shared_ptr<const Image> makeImage() const;
  /// The same image without copying the pixels, for a canvas drawn for the last time: a full
  /// screen's copy costs as much as drawing a plain map.
  std::shared_ptr<const Image> takeImage() &&;

 private:
  Size size_;     // points
  double scale_;  // pixels per point
  detail::SurfaceHandle surface_;
  std::unique_ptr<GraphicsContext> context_;
};

}  // namespace platform
