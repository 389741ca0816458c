#pragma once

// The view description of filled and stroked shapes (the view layer's internals), shared by
// shapes and gradients.

#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/widgets/color.hpp"
#include "platform/widgets/layout_node.hpp"
#include "platform/widgets/shape.hpp"

namespace platform::widgets::detail {

struct GradientRecipe {
  std::vector<Color::Recipe> colors;
  UnitPoint start;
  UnitPoint end;
};

/// What a shape is painted with before the environment is known; monostate: the foreground.
using PaintRecipe = std::variant<std::monostate, Color::Recipe, GradientRecipe>;

struct ShapeDrawing {
  Shape::Geometry geometry;
  PaintRecipe paint;
  std::optional<StrokeStyle> stroke;  // nothing: filled
  double inset = 0;                   // points the outline is moved in (strokeBorder)
  std::string label;                  // the display list's name; empty: the geometry's name
};

std::shared_ptr<const ViewNode> makeShapeView(ShapeDrawing drawing);

PaintRecipe paintRecipe(const ShapeStyle& style);

}  // namespace platform::widgets::detail
