#include "platform/ui/renderer.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/graphics/paint_source.hpp"
#include "platform/graphics/path.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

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

// Cuts what was painted in the current group by the mask layer's alpha.
void applyMask(GraphicsContext& context, Layer& mask) {
  cairo_t* cr = context.cairo();
  cairo_push_group(cr);
  Renderer::paintInSuperlayerSpace(mask, context);
  cairo_pattern_t* pattern = cairo_pop_group(cr);
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_DEST_IN);
  cairo_set_source(cr, pattern);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_pattern_destroy(pattern);
}

// Paints the layer in its own bounds space, without its opacity (see the header's order).
void paintBody(GraphicsContext& context, Layer& layer) {
  const Rect b = layer.bounds();
  const Path shape = shapeOf(b, layer.cornerRadius(), layer.maskedCorners());
  paintShadow(context, layer, shape);
  if (const auto& bg = layer.backgroundColor(); bg && bg->alpha > 0) context.fill(shape, *bg);
  context.saveGState();
  if (layer.masksToBounds()) context.clip(shape);
  layer.drawContent(context);
  for (const auto& sub : std::vector(layer.sublayers())) {
    Renderer::paintInSuperlayerSpace(*sub, context);
  }
  context.restoreGState();
  const double width = layer.borderWidth();
  if (width > 0 && layer.borderColor().alpha > 0) {
    const Rect inner = b.insetBy(width / 2, width / 2);
    const Path edge =
        shapeOf(inner, std::max(0.0, layer.cornerRadius() - width / 2), layer.maskedCorners());
    StrokeStyle style;
    style.lineWidth = width;
    context.stroke(edge, layer.borderColor(), style);
  }
  layer.clearNeedsDisplay();
}

// Paints the layer in its bounds space with its opacity and mask applied as a group.
void paintWithOpacity(GraphicsContext& context, Layer& layer) {
  if (layer.isHidden() || layer.opacity() <= 0) return;
  const bool group = layer.opacity() < 1 || layer.mask();
  context.saveGState();
  if (group) {
    context.setAlpha(context.alpha() * layer.opacity());
    context.beginTransparencyLayer();
  }
  paintBody(context, layer);
  if (layer.mask()) applyMask(context, *layer.mask());
  if (group) context.endTransparencyLayer();
  context.restoreGState();
}

std::shared_ptr<const Image> paintToImage(Layer& layer, double scale, bool overBlack) {
  const Rect b = layer.bounds();
  if (b.width() <= 0 || b.height() <= 0 || scale <= 0) return nullptr;
  ImageContext canvas(b.size, scale);
  GraphicsContext& context = canvas.context();
  if (overBlack) context.fillRect(Rect{Point{}, b.size}, Color::black());
  context.translate(-b.x(), -b.y());
  paintWithOpacity(context, layer);
  return canvas.makeImage();
}

}  // namespace

void Layer::render(GraphicsContext& context) {
  paintWithOpacity(context, *this);
}

void Renderer::paintInSuperlayerSpace(Layer& layer, GraphicsContext& context) {
  if (layer.isHidden() || layer.opacity() <= 0) return;
  context.saveGState();
  context.concatenate(layer.transformToSuperlayer());
  paintWithOpacity(context, layer);
  context.restoreGState();
}

std::shared_ptr<const Image> Renderer::render(View& view, double scale) {
  assertMainThread();
  view.layoutIfNeeded();
  return paintToImage(*view.layer(), scale, false);
}

std::shared_ptr<const Image> Renderer::render(Window& window) {
  assertMainThread();
  window.layoutIfNeeded();
  const double scale = window.screen() ? window.screen()->scale() : 1;
  return paintToImage(*window.layer(), scale, true);
}

std::shared_ptr<const Image> Renderer::render(Layer& layer, double scale) {
  assertMainThread();
  return paintToImage(layer, scale, false);
}

bool Renderer::writePNG(View& view, double scale, const std::filesystem::path& path) {
  const auto image = render(view, scale);
  return image && image->writePNG(path);
}

bool Renderer::writePNG(Window& window, const std::filesystem::path& path) {
  const auto image = render(window);
  return image && image->writePNG(path);
}

}  // namespace platform
