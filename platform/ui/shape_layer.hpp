#pragma once

// ShapeLayer: a layer that fills a path in its own bounds space. Used as a mask, only the
// alpha of what it fills counts, so a shape of any opaque colour cuts its host to the path.

#include <memory>
#include <optional>

#include "platform/graphics/color.hpp"
#include "platform/graphics/path.hpp"
#include "platform/ui/layer.hpp"

namespace platform {

class ShapeLayer : public Layer {
 public:
  static std::shared_ptr<ShapeLayer> create() {
    return std::shared_ptr<ShapeLayer>(new ShapeLayer());
  }

  /// The path in the layer's bounds space; none fills nothing.
  const std::optional<Path>& path() const { return path_; }
  void setPath(std::optional<Path> path) {
    path_ = std::move(path);
    setNeedsDisplay();
  }
  /// Black by default, like the platform's shape layers.
  const std::optional<Color>& fillColor() const { return fillColor_; }
  void setFillColor(std::optional<Color> color) {
    fillColor_ = color;
    setNeedsDisplay();
  }

  void drawContent(GraphicsContext& context) override;

 protected:
  ShapeLayer() = default;

 private:
  std::optional<Path> path_;
  std::optional<Color> fillColor_ = Color::black();
};

}  // namespace platform
