#pragma once

// LayerPainter: paints layer trees in the renderer's order (see renderer.hpp), optionally
// leaving out layers that have nothing to paint in the area being repainted.

#include <functional>

namespace platform {

class GraphicsContext;
class Layer;

class LayerPainter {
 public:
  /// True for a layer that, with its sublayers, paints nothing where the context will draw: the
  /// painter leaves it out. Without one, every layer is painted.
  using Skip = std::function<bool(const Layer&)>;

  explicit LayerPainter(Skip skip = {}) : skip_(std::move(skip)) {}

  /// The layer and its sublayers in the layer's bounds space, with its opacity and mask.
  void paint(Layer& layer, GraphicsContext& context) const;
  /// The same in the superlayer's space (position and transform applied).
  void paintInSuperlayerSpace(Layer& layer, GraphicsContext& context) const;
  /// What the layer paints itself, in its bounds space: shadow, background, contents and the
  /// view's drawing, border; no sublayers, opacity or mask. For measuring what a layer covers.
  static void paintOwnContent(Layer& layer, GraphicsContext& context);

 private:
  enum class Sublayers { painted, skipped };
  void paintBody(Layer& layer, GraphicsContext& context, Sublayers sublayers) const;
  void applyMask(GraphicsContext& context, Layer& mask) const;

  Skip skip_;
};

}  // namespace platform
