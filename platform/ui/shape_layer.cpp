/*
 * Fills the path first, so the base layer's own content draws over it.
 */
#include "platform/ui/shape_layer.hpp"

#include "platform/graphics/graphics_context.hpp"

namespace platform {

void ShapeLayer::drawContent(GraphicsContext& context) {
  if (path_ && fillColor_) context.fill(*path_, Paint(*fillColor_));
  Layer::drawContent(context);
}

}  // namespace platform
