#pragma once

// LayerInk: where a layer's own content (shadow, background, contents, drawing, border) leaves
// ink, kept in the layer's own space. A layer that only moves or turns draws the same content,
// so the frame renderer maps the ink it measured once to each new place instead of measuring
// again; only a new pixel density (a layer scaled) calls for a new measurement.

#include <cairo.h>

#include <optional>

#include "platform/graphics/geometry.hpp"

namespace platform {

class Layer;

class LayerInk {
 public:
  /// What `layer` paints itself, measured at the pixel density `toPixels` draws it with.
  static LayerInk measure(Layer& layer, const cairo_matrix_t& toPixels);

  /// True when `toPixels` draws at the density this was measured at (it may move or turn).
  bool fits(const cairo_matrix_t& toPixels) const;
  /// The pixels the ink covers when the layer is drawn with `toPixels`, with slack for
  /// antialiased edges and image filtering.
  cairo_rectangle_int_t pixels(const cairo_matrix_t& toPixels) const;

 private:
  std::optional<Rect> area_;  // points, in the layer's bounds space; nothing for no ink
  double scaleX_ = 0;         // pixels per point along the layer's x axis when measured
  double scaleY_ = 0;         // pixels per point along its y axis
};

}  // namespace platform
