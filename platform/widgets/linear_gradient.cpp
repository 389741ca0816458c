/*
 * Describes a gradient as a labelled rectangle drawing, so that the shape view does the measuring
 * and rendering.
 */
#include "platform/widgets/linear_gradient.hpp"

#include "platform/widgets/shape_view.hpp"

namespace platform::widgets {
namespace {

detail::ShapeDrawing gradientFill(const std::vector<Color>& colors, UnitPoint start,
                                  UnitPoint end) {
  detail::GradientRecipe gradient{{}, start, end};
  for (const Color& color : colors) gradient.colors.push_back(color.recipe());
  return detail::ShapeDrawing{Shape::Geometry{}, gradient, {}, 0, "linearGradient"};
}

}  // namespace

// The base class is initialised before the members, so gradientFill() reads `colors` before it is
// moved into colors_; the stops are held in both places.
LinearGradient::LinearGradient(std::vector<Color> colors, UnitPoint start, UnitPoint end)
    : View(detail::makeShapeView(gradientFill(colors, start, end))),
      colors_(std::move(colors)),
      start_(start),
      end_(end) {}

}  // namespace platform::widgets
