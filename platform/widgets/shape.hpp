#pragma once

#include <string>
#include <variant>

#include "platform/graphics/path.hpp"
#include "platform/widgets/color.hpp"
#include "platform/widgets/linear_gradient.hpp"
#include "platform/widgets/view.hpp"

namespace platform::widgets {

/// What a shape is filled or stroked with.
using ShapeStyle = std::variant<Color, LinearGradient>;

enum class RoundedCornerStyle {
  circular,    // quarter circles
  continuous,  // the curvature eases in along the edges (a smoother corner)
};

/// An outline laid out in a box. As a view it fills the space it is offered with the
/// foreground colour; fill(), stroke() and strokeBorder() choose otherwise. clipShape() takes one.
class Shape : public View {
 public:
  enum class Kind { rectangle, roundedRectangle, circle, path };

  /// The outline in `rect` (a fixed path is moved to the rect's origin).
  platform::Path path(const Rect& rect) const;
  Kind kind() const { return geometry_.kind; }

  View fill(const ShapeStyle& style) const;
  /// Strokes the outline centred on it (half the line lies outside the box).
  View stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const;
  /// Strokes the outline inset by half the line width, so the stroke stays inside the box.
  View strokeBorder(const ShapeStyle& style, double lineWidth) const;

  struct Geometry {
    Kind kind = Kind::rectangle;
    double cornerRadius = 0;  // points, roundedRectangle
    RoundedCornerStyle cornerStyle = RoundedCornerStyle::circular;
    platform::Path fixedPath;  // path: in the box's coordinates
    platform::Path path(const Rect& rect) const;
    std::string name() const;
  };
  const Geometry& geometry() const { return geometry_; }

 private:
  friend Shape Rectangle();
  friend Shape RoundedRectangle(double, RoundedCornerStyle);
  friend Shape Circle();
  friend Shape Path(platform::Path);
  explicit Shape(Geometry geometry);
  Geometry geometry_;
};

Shape Rectangle();
Shape RoundedRectangle(double cornerRadius,
                       RoundedCornerStyle style = RoundedCornerStyle::circular);
/// The largest circle centred in the box.
Shape Circle();
/// A drawn path, in the coordinates of the box it is laid out in; it is not clipped to the box.
Shape Path(platform::Path path);

/// A rect with continuous corners: each corner's curve starts 1.52866 × `radius` from the corner,
/// so the curvature grows smoothly instead of jumping at a circle's tangent point. The radius is
/// reduced as needed for the curves to fit the rect.
platform::Path continuousRoundedRect(const Rect& rect, double radius);

}  // namespace platform::widgets
