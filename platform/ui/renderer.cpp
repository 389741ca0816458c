/*
 * Paints layer trees into images, PNG files or an existing context. Views and single layers get a
 * fresh canvas through paintToImage(), while a window goes through its own frame renderer, which
 * can reuse the previous frame. The Renderer's entry points must run on the main thread, and the
 * view and window overloads of render() finish layout before painting.
 */
#include "platform/ui/renderer.hpp"

#include <utility>

#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/frame_renderer.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/layer_painter.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

std::shared_ptr<const Image> paintToImage(Layer& layer, double scale) {
  const Rect b = layer.bounds();
  // Nothing to paint gives null, which callers must check for.
  if (b.width() <= 0 || b.height() <= 0 || scale <= 0) return nullptr;
  ImageContext canvas(b.size, scale);
  GraphicsContext& context = canvas.context();
  // Bounds need not start at zero: with an origin of y = 50, this brings content at 50 to the
  // image's top edge.
  context.translate(-b.x(), -b.y());
  LayerPainter().paint(layer, context);
  return std::move(canvas).takeImage();
}

}  // namespace

void Layer::render(GraphicsContext& context) {
  LayerPainter().paint(*this, context);
}

std::shared_ptr<const Image> Renderer::render(View& view, double scale) {
  assertMainThread();
  // Layout comes first because it can change the layer bounds that set the image's size.
  view.layoutIfNeeded();
  return paintToImage(*view.layer(), scale);
}

std::shared_ptr<const Image> Renderer::render(Window& window) {
  assertMainThread();
  window.layoutIfNeeded();
  const double scale = window.screen() ? window.screen()->scale() : 1;
  return window.frameRenderer().render(*window.layer(), scale);
}

std::shared_ptr<const Image> Renderer::render(Layer& layer, double scale) {
  assertMainThread();
  return paintToImage(layer, scale);
}

void Renderer::drawHierarchy(View& view, const Rect& rect, GraphicsContext& context) {
  assertMainThread();
  const Rect b = view.layer()->bounds();
  // Also guards the divisions below against bounds of zero size.
  if (b.width() <= 0 || b.height() <= 0 || rect.width() <= 0 || rect.height() <= 0) return;
  context.saveGState();
  // The transforms act on a point in reverse order. For bounds (0, 50, 100, 200) and a rect (10,
  // 20, 50, 100), the point (0, 50) moves to (0, 0), is scaled by 0.5 and lands at (10, 20).
  context.translate(rect.x(), rect.y());
  context.scale(rect.width() / b.width(), rect.height() / b.height());
  context.translate(-b.x(), -b.y());
  LayerPainter().paint(*view.layer(), context);
  context.restoreGState();
}

bool Renderer::writePNG(View& view, double scale, const std::filesystem::path& path) {
  const auto image = render(view, scale);
  // False means either that there was no image or that writing it failed.
  return image && image->writePNG(path);
}

bool Renderer::writePNG(Window& window, const std::filesystem::path& path) {
  const auto image = render(window);
  return image && image->writePNG(path);
}

}  // namespace platform
