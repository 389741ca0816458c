/*
 * Draws a layer tree through a graphics context: shadow, background, content and sublayers, then
 * the border on top. paint wraps paintBody in opacity and masking, and paintBody recurses through
 * paintInSuperlayerSpace, which asks the skip predicate and applies the sublayer's transform. A
 * translucent or masked layer is painted inside a transparency layer, and the mask has to be cut
 * before that group ends. paintOwnContent runs the same body alone, so a measurement sees the same
 * drawing code as the screen.
 */
#include "platform/ui/layer_painter.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/paint_source.hpp"
#include "platform/graphics/path.hpp"
#include "platform/ui/layer.hpp"

namespace platform {

namespace {

// Works only while both enums give a corner the same bit; bits above the low four are dropped.
RectCorner toRectCorners(CornerMask mask) {
  return static_cast<RectCorner>(static_cast<std::uint8_t>(mask) & 15u);
}

Path shapeOf(const Rect& rect, double radius, CornerMask corners) {
  if (radius <= 0 || corners == CornerMask::none) return Path::rect(rect);
  return Path::roundedRect(rect, radius, toRectCorners(corners));
}

// A soft shadow. A layer without a background casts the shadow of what it draws (a label's
// text), blurred; any other layer that of its shape, approximated by stacked outlines that fade
// outwards.
void paintShadow(GraphicsContext& context, Layer& layer, const Path& shape) {
  if (layer.shadowOpacity() <= 0 || !layer.shadowColor()) return;
  const Color base = *layer.shadowColor();
  const Size offset = layer.shadowOffset();
  const double blur = std::max(0.0, layer.shadowRadius());
  const double alpha = base.alpha * std::clamp(layer.shadowOpacity(), 0.0, 1.0);
  if (const auto& background = layer.backgroundColor(); !background || background->alpha <= 0) {
    const Shadow shadow{base.withAlpha(alpha), offset, blur};
    detail::paintShadow(context.cairo(), shadow, layer.bounds(), 1,
                        [&] { layer.drawContent(context); });
    return;
  }
  context.saveGState();
  context.translate(offset.width, offset.height);
  // A blur of 4 gives 4 outlines grown by 4, 2.67, 1.33 and 0 points. At alpha 0.4 each fill gets
  // 0.1, which builds up to about 0.34 where all four overlap. A single step avoids dividing by
  // steps - 1, which would be zero.
  const int steps = blur < 1 ? 1 : std::min(8, static_cast<int>(std::ceil(blur)));
  const Rect b = layer.bounds();
  for (int i = 0; i < steps; ++i) {
    const double grow = steps == 1 ? 0 : blur * (1.0 - static_cast<double>(i) / (steps - 1));
    const Rect r = b.insetBy(-grow, -grow);
    const Path p =
        steps == 1 ? shape : shapeOf(r, layer.cornerRadius() + grow, layer.maskedCorners());
    context.fill(p, base.withAlpha(alpha / steps));
  }
  context.restoreGState();
}

}  // namespace

void LayerPainter::paintBody(Layer& layer, GraphicsContext& context, Sublayers sublayers) const {
  const Rect b = layer.bounds();
  const Path shape = shapeOf(b, layer.cornerRadius(), layer.maskedCorners());
  paintShadow(context, layer, shape);
  if (const auto& bg = layer.backgroundColor(); bg && bg->alpha > 0) context.fill(shape, *bg);
  context.saveGState();
  // The clip ends at the restore below, so it cuts neither the shadow before it nor the border
  // after it.
  if (layer.masksToBounds()) context.clip(shape);
  layer.drawContent(context);
  if (sublayers == Sublayers::painted) {
    // Iterates over a copy, so a sublayer list changed during painting cannot invalidate the loop.
    for (const auto& sub : std::vector(layer.sublayers())) paintInSuperlayerSpace(*sub, context);
  }
  context.restoreGState();
  const double width = layer.borderWidth();
  if (width > 0 && layer.borderColor().alpha > 0) {
    const Rect inner = b.insetBy(width / 2, width / 2);
    // A 4-point border on radius 10 is stroked 2 points in with radius 8, so its outer edge
    // follows the layer's outline.
    const Path edge =
        shapeOf(inner, std::max(0.0, layer.cornerRadius() - width / 2), layer.maskedCorners());
    StrokeStyle style;
    style.lineWidth = width;
    context.stroke(edge, layer.borderColor(), style);
  }
}

// Cuts what was painted in the current group by the mask layer's alpha.
void LayerPainter::applyMask(GraphicsContext& context, Layer& mask) const {
  cairo_t* cr = context.cairo();
  cairo_push_group(cr);
  LayerPainter().paintInSuperlayerSpace(mask, context);  // the whole mask: it decides coverage
  cairo_pattern_t* pattern = cairo_pop_group(cr);
  cairo_save(cr);
  // DEST_IN scales what the group already holds by the mask's alpha; a hidden mask leaves its own
  // group empty and so erases the layer.
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
}

void LayerPainter::paint(Layer& layer, GraphicsContext& context) const {
  if (layer.isHidden() || layer.opacity() <= 0) return;
  const bool group = layer.opacity() < 1 || layer.mask();
  context.saveGState();
  if (group) {
    context.setAlpha(context.alpha() * layer.opacity());
    context.beginTransparencyLayer();
  }
  paintBody(layer, context, Sublayers::painted);
  layer.clearNeedsDisplay();
  if (layer.mask()) applyMask(context, *layer.mask());
  if (group) context.endTransparencyLayer();
  context.restoreGState();
}

void LayerPainter::paintInSuperlayerSpace(Layer& layer, GraphicsContext& context) const {
  if (layer.isHidden() || layer.opacity() <= 0) return;
  if (skip_ && skip_(layer)) return;
  context.saveGState();
  context.concatenate(layer.transformToSuperlayer());
  paint(layer, context);
  context.restoreGState();
}

// Bypasses paint, so hidden layers are drawn too and clearNeedsDisplay is not called from here.
void LayerPainter::paintOwnContent(Layer& layer, GraphicsContext& context) {
  LayerPainter().paintBody(layer, context, Sublayers::skipped);
}

}  // namespace platform
