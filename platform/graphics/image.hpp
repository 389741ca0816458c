#pragma once

// Image: immutable pixels with a scale (pixels per point) and, for a resizable image, cap
// insets that say which border stays unscaled when the image is drawn larger.
//
// Invariants:
//  1. The pixels are a Cairo ARGB32 (premultiplied) image surface that nobody draws into once
//     it is made; images are shared as std::shared_ptr<const Image> across threads. A deferred
//     image knows its size at once and makes its pixels when they are first used (drawn, read,
//     tinted or encoded).
//  2. size() is in points: the pixel size divided by scale().
//  3. A decoder reads the pixel size from the header (PNG IHDR, JPEG SOF) and refuses an image
//     wider or taller than its caller's bound before it allocates any pixels, so a file that
//     claims 16000 x 16000 costs nothing.
//  4. An image that can be drawn again at another scale (an SVG asset) answers atScale() with
//     that drawing, made once per scale and kept with the image; its resizable and tinted copies
//     can be drawn again too. Any other image answers with itself.

#include <cairo.h>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image_pixels.hpp"
#include "platform/graphics/resampled_pixels.hpp"

namespace platform {

class ImageRenditions;

/// How the middle of a resizable image fills the space between its caps.
enum class ResizingMode { tile, stretch };

class Image {
  struct Passkey {};

 public:
  /// Draws the same picture anew at another scale (pixels per point), the same size in points.
  using Redraw = std::function<std::shared_ptr<const Image>(double scale)>;

  /// Takes ownership of `surface` (any image format; converted to ARGB32), `scale` pixels per
  /// point. A surface in an error state, or a scale of 0 or less, gives nullptr.
  static std::shared_ptr<const Image> adopt(cairo_surface_t* surface, double scale);
  /// An image of `pixelWidth` × `pixelHeight` pixels that `make` draws on first use (see
  /// ImagePixels::Maker); a scale of 0 or less gives nullptr.
  static std::shared_ptr<const Image> deferred(int pixelWidth, int pixelHeight, double scale,
                                               ImagePixels::Maker make);
  /// A transparent image of `pixelWidth` × `pixelHeight` pixels.
  static std::shared_ptr<const Image> blank(int pixelWidth, int pixelHeight, double scale = 1);

  /// The widest and tallest image a decoder makes unless its caller names a tighter bound:
  /// the largest screen at its scale fits, and the pixels stay under 64 MiB.
  static constexpr int kMaxDecodedSide = 4096;

  /// Reads a PNG file; nullptr when it is missing, not a PNG, or more than `maxSide` pixels
  /// wide or tall.
  static std::shared_ptr<const Image> readPNG(const std::filesystem::path& path, double scale = 1,
                                              int maxSide = kMaxDecodedSide);
  /// Decodes PNG bytes; nullptr for anything that is not a complete PNG, or is more than
  /// `maxSide` pixels wide or tall.
  static std::shared_ptr<const Image> decodePNG(std::string_view bytes, double scale = 1,
                                                int maxSide = kMaxDecodedSide);
  /// Decodes JPEG bytes (libjpeg); nullptr for anything that is not a complete, clean JPEG, or
  /// is more than `maxSide` pixels wide or tall.
  static std::shared_ptr<const Image> decodeJPEG(std::string_view bytes, double scale = 1,
                                                 int maxSide = kMaxDecodedSide);

  /// Writes the pixels as PNG (atomically: a temporary file, then a rename). False on failure.
  bool writePNG(const std::filesystem::path& path) const;
  std::string encodePNG() const;

  Size size() const;  // points
  double scale() const { return scale_; }
  int pixelWidth() const;
  int pixelHeight() const;
  /// The memory the pixels take (rows of the surface's stride).
  std::size_t pixelBytes() const;

  const EdgeInsets& capInsets() const { return capInsets_; }
  ResizingMode resizingMode() const { return resizingMode_; }
  /// The same pixels drawn with fixed caps: the corners keep their size, the edges and the
  /// middle tile or stretch. Cap insets are in points.
  std::shared_ptr<const Image> resizable(const EdgeInsets& capInsets,
                                         ResizingMode mode = ResizingMode::tile) const;

  /// The image's shape filled with one colour (a template image drawn in a tint colour):
  /// each pixel keeps its coverage (alpha) and takes `tint`. Caps and resizing are kept.
  std::shared_ptr<const Image> tinted(const Color& tint) const;

  /// The same pixels, drawn anew by `redraw` wherever the picture is asked for at another scale
  /// (see atScale).
  std::shared_ptr<const Image> redrawnAtOtherScales(Redraw redraw) const;
  /// The picture at `scale` pixels per point (invariant 4): valid as long as this image is.
  const Image& atScale(double scale) const;

  /// The colour of one pixel (straight, not premultiplied alpha); clear outside the image.
  Color pixel(int x, int y) const;

  /// The pixels, for drawing (made now for a deferred image). Never draw into it.
  cairo_surface_t* surface() const { return pixels_->surface(); }
  /// The pixels resampled for drawing turned, scaled or between device pixels with `toDevice`
  /// (see ResampledPixels); the last mapping's are kept.
  std::optional<ResampledPixels::Placed> resampled(const cairo_matrix_t& toDevice) const {
    return resampled_.at(surface(), toDevice);
  }

  Image(Passkey, std::shared_ptr<const ImagePixels> pixels, double scale, EdgeInsets capInsets,
        ResizingMode mode, std::shared_ptr<const ImageRenditions> renditions = nullptr);

 private:
  std::shared_ptr<const ImagePixels> pixels_;  // shared by the resizable copies
  double scale_;                               // pixels per point
  EdgeInsets capInsets_;                       // points
  ResizingMode resizingMode_;
  mutable ResampledPixels resampled_;
  std::shared_ptr<const ImageRenditions> renditions_;  // none: drawn at its own scale only
};

}  // namespace platform
