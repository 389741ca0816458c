/*
 * Builds shape outlines and turns shapes into views that draw them. A Shape, or its fill and
 * stroke variants, packs geometry, paint, stroke and inset into a ShapeDrawing held by a
 * ShapeView. Resolving that view fixes the colours for the environment and yields a ShapeNode,
 * which computes the path once it is given a frame. Paints therefore stay unresolved recipes until
 * resolve(), and outlines stay free of any size until render().
 */
#include "platform/widgets/shape.hpp"

#include <algorithm>

#include "platform/widgets/shape_view.hpp"

namespace platform::widgets {
namespace detail {
namespace {

// Maps a unit point linearly onto the frame: 0.5 across a frame at x 10, 100 wide, gives 60.
Point pointIn(const Rect& frame, UnitPoint point) {
  return Point{frame.x() + point.x * frame.width(), frame.y() + point.y * frame.height()};
}

class ShapeNode final : public LayoutNode {
 public:
  ShapeNode(ShapeDrawing drawing, std::vector<platform::Color> colors)
      : drawing_(std::move(drawing)), colors_(std::move(colors)) {}

  void render(const Rect& frame, DisplayListBuilder& out) override {
    if (colors_.empty()) return;  // an empty gradient draws nothing
    // A plain colour is the single entry of colors_; a gradient replaces this paint with the full
    // list below.
    FillPaint paint = colors_.front();
    if (const auto* gradient = std::get_if<GradientRecipe>(&drawing_.paint)) {
      // The end points follow the whole frame rather than the inset outline, so a border's inset
      // does not shift its gradient.
      paint =
          GradientPaint{colors_, pointIn(frame, gradient->start), pointIn(frame, gradient->end)};
    }
    const Rect outline = frame.insetBy(drawing_.inset, drawing_.inset);
    std::string name = drawing_.label.empty() ? drawing_.geometry.name() : drawing_.label;
    out.add(DisplayItem{ShapeItem{std::move(name), frame, drawing_.geometry.path(outline), paint,
                                  drawing_.stroke}});
  }

 protected:
  Size measure(const ProposedSize& proposal) override {
    // An offered length is taken as it is, even an infinite one; 80 wide with no height answers 80
    // by 10.
    return proposal.replacingUnspecified(kFlexibleIdealLength, kFlexibleIdealLength);
  }

 private:
  ShapeDrawing drawing_;
  std::vector<platform::Color> colors_;  // final: one for a colour, the stops of a gradient
};

class ShapeView final : public ViewNode {
 public:
  explicit ShapeView(ShapeDrawing drawing) : drawing_(std::move(drawing)) {}
  void resolve(const EnvironmentValues& environment, LayoutNodes& out) const override {
    // Colours pass through the rendering mode here, because the node keeps no environment to
    // consult when it draws.
    std::vector<platform::Color> colors;
    auto add = [&](const platform::Color& color) {
      colors.push_back(renderedColor(color, environment));
    };
    // No paint was chosen for the shape, so it takes the foreground colour.
    if (std::holds_alternative<std::monostate>(drawing_.paint)) add(foregroundColor(environment));
    if (const auto* color = std::get_if<Color::Recipe>(&drawing_.paint))
      add(color->resolve(environment));
    if (const auto* gradient = std::get_if<GradientRecipe>(&drawing_.paint)) {
      for (const Color::Recipe& stop : gradient->colors) add(stop.resolve(environment));
    }
    out.push_back(std::make_unique<ShapeNode>(drawing_, std::move(colors)));
  }

 private:
  ShapeDrawing drawing_;
};

}  // namespace

std::shared_ptr<const ViewNode> makeShapeView(ShapeDrawing drawing) {
  return std::make_shared<ShapeView>(std::move(drawing));
}

PaintRecipe paintRecipe(const ShapeStyle& style) {
  if (const auto* color = std::get_if<Color>(&style)) return color->recipe();
  // A ShapeStyle has two alternatives, so one that is not a colour holds a gradient.
  const auto& gradient = std::get<LinearGradient>(style);
  GradientRecipe recipe{{}, gradient.start(), gradient.end()};
  for (const Color& color : gradient.colors()) recipe.colors.push_back(color.recipe());
  return recipe;
}

}  // namespace detail

// The continuous corner: three cubic segments per corner, as offsets from the corner in units
// of the radius, running from the top edge to the right edge of the top-right corner.
namespace {
constexpr double kContinuousExtent = 1.52866483;
struct CornerCurve {
  double c1x, c1y, c2x, c2y, x, y;  // distances from the corner along (−x, +y) for top-right
};
constexpr CornerCurve kCornerCurves[] = {
    {1.08849299, 0, 0.86840701, 0, 0.63149399, 0.07491100},
    {0.37282392, 0.16905899, 0.16905899, 0.37282392, 0.07491100, 0.63149399},
    {0, 0.86840701, 0, 1.08849299, 0, kContinuousExtent},
};
}  // namespace

platform::Path continuousRoundedRect(const Rect& rect, double radius) {
  const Rect r = rect.standardized();
  // Two corners share each side and each uses kContinuousExtent times the radius, so both must fit
  // in the shorter one. For a 100 by 40 rect the limit is 20 / 1.52866, about 13.08.
  const double limit = std::min(r.width(), r.height()) / 2 / kContinuousExtent;
  const double k = std::clamp(radius, 0.0, limit);
  // Reached for a zero or negative radius, and for a rect with no width or height.
  if (k == 0) return platform::Path::rect(r);
  platform::Path path;
  // Each corner: its point, and the unit directions pointing back along the incoming edge (a)
  // and forward along the outgoing edge (b), clockwise from the top-right.
  struct Corner {
    Point point;
    Point a;
    Point b;
  };
  const Corner corners[] = {
      {Point{r.maxX(), r.minY()}, Point{-1, 0}, Point{0, 1}},
      {Point{r.maxX(), r.maxY()}, Point{0, -1}, Point{-1, 0}},
      {Point{r.minX(), r.maxY()}, Point{1, 0}, Point{0, -1}},
      {Point{r.minX(), r.minY()}, Point{0, 1}, Point{1, 0}},
  };
  // Converts curve offsets to points by walking from the corner along both edges, scaled by the
  // radius. With k 10 and the top-right corner at (100, 0), `along` 1.52866 gives about (84.71,
  // 0).
  auto at = [k](const Corner& c, double along, double out) {
    return Point{c.point.x + (c.a.x * along + c.b.x * out) * k,
                 c.point.y + (c.a.y * along + c.b.y * out) * k};
  };
  // Starts on the top edge where the top-left corner's curve will end, so the last curve returns
  // to this point and closing adds no visible line.
  path.moveTo(at(corners[3], 0, kContinuousExtent));
  for (const Corner& corner : corners) {
    // The straight part of the side; it shrinks to nothing on the shorter sides when the radius is
    // at its limit.
    path.lineTo(at(corner, kContinuousExtent, 0));
    for (const CornerCurve& curve : kCornerCurves) {
      path.curveTo(at(corner, curve.c1x, curve.c1y), at(corner, curve.c2x, curve.c2y),
                   at(corner, curve.x, curve.y));
    }
  }
  path.close();
  return path;
}

platform::Path Shape::Geometry::path(const Rect& rect) const {
  switch (kind) {
    case Kind::rectangle:
      return platform::Path::rect(rect);
    case Kind::roundedRectangle:
      return cornerStyle == RoundedCornerStyle::continuous
                 ? continuousRoundedRect(rect, cornerRadius)
                 : platform::Path::roundedRect(rect, cornerRadius);
    case Kind::circle: {
      // In a 100 by 40 box at the origin the diameter is 40 and the circle starts at x 30, y 0.
      const double diameter = std::min(rect.width(), rect.height());
      return platform::Path::ellipse(
          Rect::make(rect.midX() - diameter / 2, rect.midY() - diameter / 2, diameter, diameter));
    }
    case Kind::path:
      // Just the rect's origin matters here; its width and height do not scale the path.
      return fixedPath.transformed(AffineTransform::translation(rect.x(), rect.y()));
  }
  return {};
}

std::string Shape::Geometry::name() const {
  switch (kind) {
    case Kind::rectangle:
      return "rectangle";
    case Kind::roundedRectangle:
      return "roundedRectangle";
    case Kind::circle:
      return "circle";
    case Kind::path:
      return "path";
  }
  return {};
}

// The geometry is copied into the drawing first, since the base class is initialised before
// geometry_ takes the original by move.
Shape::Shape(Geometry geometry)
    : View(detail::makeShapeView(detail::ShapeDrawing{geometry, std::monostate{}, {}, 0, {}})),
      geometry_(std::move(geometry)) {}

platform::Path Shape::path(const Rect& rect) const {
  return geometry_.path(rect);
}

// The shape itself is unchanged; the result is a separate plain View, so shape methods such as
// stroke() cannot be chained onto it.
View Shape::fill(const ShapeStyle& style) const {
  return View(detail::makeShapeView(
      detail::ShapeDrawing{geometry_, detail::paintRecipe(style), {}, 0, {}}));
}

View Shape::stroke(const ShapeStyle& style, const StrokeStyle& strokeStyle) const {
  return View(detail::makeShapeView(
      detail::ShapeDrawing{geometry_, detail::paintRecipe(style), strokeStyle, 0, {}}));
}

View Shape::strokeBorder(const ShapeStyle& style, double lineWidth) const {
  StrokeStyle strokeStyle;
  strokeStyle.lineWidth = lineWidth;
  // A line of width 4 insets the outline by 2, so on a rectangle the stroke's outer edge falls
  // exactly on the frame.
  return View(detail::makeShapeView(
      detail::ShapeDrawing{geometry_, detail::paintRecipe(style), strokeStyle, lineWidth / 2, {}}));
}

// A default Geometry already has the rectangle kind, so nothing needs setting.
Shape Rectangle() {
  return Shape(Shape::Geometry{});
}

Shape RoundedRectangle(double cornerRadius, RoundedCornerStyle style) {
  Shape::Geometry geometry;
  geometry.kind = Shape::Kind::roundedRectangle;
  geometry.cornerRadius = cornerRadius;
  geometry.cornerStyle = style;
  return Shape(std::move(geometry));
}

Shape Circle() {
  Shape::Geometry geometry;
  geometry.kind = Shape::Kind::circle;
  return Shape(std::move(geometry));
}

Shape Path(platform::Path path) {
  Shape::Geometry geometry;
  geometry.kind = Shape::Kind::path;
  geometry.fixedPath = std::move(path);
  return Shape(std::move(geometry));
}

}  // namespace platform::widgets
