#pragma once

// GraphicsContext: drawing on a Cairo context in points, y down.
//
// Invariants:
//  1. The context's own state (alpha) is saved and restored together with Cairo's state by
//     saveGState()/restoreGState(); calls must pair, and the destructor unwinds any left open.
//  2. Every drawing call honours the current transform, clip and alpha.
//  3. Paths are appended to Cairo as stored data; nothing is recomputed per call.

#include <cairo.h>

#include <vector>

#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/gradient.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/paint.hpp"
#include "platform/graphics/path.hpp"
#include "platform/graphics/shadow.hpp"

namespace platform {

class TextLayout;

class GraphicsContext {
 public:
  /// Draws on `cr`; the context keeps its own reference to it.
  explicit GraphicsContext(cairo_t* cr);
  ~GraphicsContext();
  GraphicsContext(const GraphicsContext&) = delete;
  GraphicsContext& operator=(const GraphicsContext&) = delete;

  void saveGState();
  void restoreGState();

  void translate(double tx, double ty);
  void scale(double sx, double sy);
  void rotate(double radians);
  void concatenate(const AffineTransform& transform);
  /// User space to device space (pixels).
  AffineTransform currentTransform() const;

  void clip(const Rect& rect);
  void clip(const Path& path, FillRule rule = FillRule::nonZero);
  /// The clip's bounding box in user space.
  Rect clipBoundingBox() const;

  /// Multiplies the opacity of everything drawn after it (0...1), until restoreGState().
  void setAlpha(double alpha);
  double alpha() const { return alpha_; }

  void fill(const Path& path, const Paint& paint, FillRule rule = FillRule::nonZero);
  void fillRect(const Rect& rect, const Paint& paint);
  void stroke(const Path& path, const Paint& paint, const StrokeStyle& style = {});
  /// Strokes with a gradient as the paint: the same picture as filling the clip of the stroke's
  /// outline with drawRadialGradient, in one step. The colours are continued past both circles
  /// (the gradient's extent is not consulted).
  void stroke(const Path& path, const RadialGradient& gradient, const StrokeStyle& style);
  void strokeRect(const Rect& rect, const Paint& paint, const StrokeStyle& style = {});
  /// Paints the soft shadow the filled shape casts (beneath whatever is drawn next).
  void drawShadow(const Path& shape, const Shadow& shadow);
  /// Makes the rect fully transparent.
  void clearRect(const Rect& rect);

  /// Fills the clip area with the gradient.
  void drawLinearGradient(const LinearGradient& gradient);
  void drawRadialGradient(const RadialGradient& gradient);

  /// Draws the image scaled into `rect`; a resizable image keeps its caps and stretches or
  /// tiles its edges and middle.
  void drawImage(const Image& image, const Rect& rect);

  void drawText(const TextLayout& layout, Point origin);
  /// Lays the text out in `rect` (wrapping at its width, dropping lines below it) and draws it.
  void drawText(const AttributedString& text, const Rect& rect);

  /// Everything drawn until endTransparencyLayer() is composited as one layer, with the alpha
  /// in force when the layer began.
  void beginTransparencyLayer();
  void endTransparencyLayer();

  cairo_t* cairo() const { return cr_; }

 private:
  void setSource(const Paint& paint);
  /// Makes `path` the current path with the stroke style's width, caps, joins and dashes.
  void setStroke(const Path& path, const StrokeStyle& style);
  /// Runs `draw` with the current alpha applied to its result as a whole.
  template <typename Draw>
  void withAlpha(Draw draw);
  void drawImagePart(const Image& image, const Rect& source, const Rect& destination, bool tile);
  /// Draws a whole image that lands turned, scaled or between pixels from its resampled pixels
  /// (Image::resampled). False, drawing nothing, where it is drawn as it is instead.
  bool drawResampled(const Image& image, const cairo_matrix_t& userToImage,
                     const Rect& destination);

  cairo_t* cr_;
  double alpha_ = 1;
  std::vector<double> savedAlpha_;
  std::vector<double> layerAlpha_;
};

}  // namespace platform
