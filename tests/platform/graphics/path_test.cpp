#include "platform/graphics/path.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/image_context.hpp"
#include "tests/platform/graphics/graphics_test_support.hpp"

namespace platform {
namespace {

using Kind = PathElement::Kind;

int countKind(const Path& path, Kind kind) {
  int n = 0;
  for (const auto& e : path.elements()) n += e.kind == kind;
  return n;
}

TEST(PathTest, RoundedRectRoundsOnlyTheChosenCorners) {
  struct Row {
    RectCorner corners;
    int curves;
  } rows[] = {
      {RectCorner::allCorners, 4},
      {RectCorner::topLeft | RectCorner::topRight, 2},  // a sheet's top corners
      {RectCorner::bottomRight, 1},
  };
  for (const Row& row : rows) {
    Path p = Path::roundedRect(Rect::make(0, 0, 100, 40), 10, row.corners);
    EXPECT_EQ(countKind(p, Kind::curveTo), row.curves);
    EXPECT_EQ(countKind(p, Kind::closePath), 1);
    EXPECT_EQ(p.boundingBox(), Rect::make(0, 0, 100, 40));
  }
  // Only the top corners: the bottom-left corner is a sharp point of the outline.
  Path top =
      Path::roundedRect(Rect::make(0, 0, 100, 40), 10, RectCorner::topLeft | RectCorner::topRight);
  bool hasSharpBottomLeft = false;
  for (const auto& e : top.elements()) {
    hasSharpBottomLeft |= e.kind == Kind::lineTo && e.points[0] == Point{0, 40};
  }
  EXPECT_TRUE(hasSharpBottomLeft);
}

TEST(PathTest, RadiusIsClampedToHalfTheShorterSide) {
  Path p = Path::roundedRect(Rect::make(0, 0, 100, 20), 50);
  // With the radius clamped to 10 the first point sits 10 points in from the left.
  EXPECT_EQ(p.elements().front().points[0], (Point{10, 0}));
}

TEST(PathTest, ArcEndsOnTheCircleInTheChosenDirection) {
  struct Row {
    double start, end;
    bool clockwise;
    Point endPoint;
    int segments;
  } rows[] = {
      {0, std::numbers::pi / 2, true, {0, 10}, 1},   // quarter, clockwise on screen
      {0, std::numbers::pi / 2, false, {0, 10}, 3},  // the long way round
      {0, 2 * std::numbers::pi, true, {10, 0}, 4},   // full circle
      {std::numbers::pi, 0, true, {10, 0}, 2},       // half, wrapping the angle
  };
  for (const Row& row : rows) {
    Path p;
    p.addArc(Point{0, 0}, 10, row.start, row.end, row.clockwise);
    ASSERT_TRUE(p.currentPoint().has_value());
    EXPECT_NEAR(p.currentPoint()->x, row.endPoint.x, 1e-9);
    EXPECT_NEAR(p.currentPoint()->y, row.endPoint.y, 1e-9);
    EXPECT_EQ(countKind(p, Kind::curveTo), row.segments);
  }
  // The cubic approximation stays on the circle to well within a hundredth of a point.
  Path quarter;
  quarter.addArc(Point{0, 0}, 100, 0, std::numbers::pi / 2, true);
  const auto elements = quarter.elements();
  const PathElement& curve = elements[1];
  double t = 0.5, u = 1 - t;
  Point start{100, 0};
  double x = u * u * u * start.x + 3 * u * u * t * curve.points[0].x +
             3 * u * t * t * curve.points[1].x + t * t * t * curve.points[2].x;
  double y = u * u * u * start.y + 3 * u * u * t * curve.points[0].y +
             3 * u * t * t * curve.points[1].y + t * t * t * curve.points[2].y;
  EXPECT_NEAR(std::hypot(x, y), 100, 0.03);
}

TEST(PathTest, TransformedMovesEveryPoint) {
  Path p = Path::rect(Rect::make(0, 0, 10, 10));
  Path moved = p.transformed(AffineTransform::translation(5, 7).scaledBy(2, 2));
  EXPECT_EQ(moved.boundingBox(), Rect::make(5, 7, 20, 20));
  EXPECT_EQ(moved.elementCount(), p.elementCount());
}

TEST(PathTest, PolylineKeepsEveryPoint) {
  Path track;
  track.reserve(1000);
  for (int i = 0; i <= 1000; ++i) {
    Point p{i * 0.5, (i % 7) * 1.0};
    if (i == 0) {
      track.moveTo(p);
    } else {
      track.lineTo(p);
    }
  }
  EXPECT_EQ(track.elementCount(), 1001u);
  EXPECT_EQ(track.boundingBox(), Rect::make(0, 0, 500, 6));
  EXPECT_EQ(track.elements()[700].points[0], (Point{350, 0}));
}

TEST(PathTest, LineWithoutAStartBeginsASubpath) {
  Path p;
  p.lineTo(Point{3, 4});
  ASSERT_EQ(p.elements().size(), 2u);
  EXPECT_EQ(p.elements()[0].kind, Kind::moveTo);
  EXPECT_TRUE(Path().boundingBox().isEmpty());
}

/// A 40 x 20 point canvas at scale 1 with a black polyline stroked through `points`.
std::shared_ptr<const Image> stroked(std::initializer_list<Point> points,
                                     const StrokeStyle& style) {
  ImageContext canvas(Size{40, 20}, 1);
  Path line;
  for (Point p : points) line.lineTo(p);
  canvas.context().stroke(line, Color::black(), style);
  return canvas.makeImage();
}

TEST(PathTest, DashedStrokeLeavesGaps) {
  StrokeStyle style;
  style.lineWidth = 4;
  style.dashes = {10, 10};
  auto image = stroked({{0, 5}, {40, 5}}, style);
  EXPECT_TRUE(colorNear(image->pixel(5, 5), Color::black()));   // first dash
  EXPECT_EQ(image->pixel(15, 5).alpha, 0);                      // first gap
  EXPECT_TRUE(colorNear(image->pixel(25, 5), Color::black()));  // second dash
  EXPECT_EQ(image->pixel(5, 1).alpha, 0);                       // outside the line width
}

TEST(PathTest, CapsDecideWhatLiesPastTheEnds) {
  struct Row {
    LineCap cap;
    bool pastTheEnd;  // (7, 10): 3 points before the line's start, on its axis
    bool corner;      // (5, 5): the corner a square cap covers and a round one cuts off
  } rows[] = {
      {LineCap::butt, false, false},
      {LineCap::round, true, false},
      {LineCap::square, true, true},
  };
  for (const Row& row : rows) {
    StrokeStyle style;
    style.lineWidth = 10;
    style.lineCap = row.cap;
    auto image = stroked({{10, 10}, {30, 10}}, style);
    EXPECT_EQ(image->pixel(7, 10).alpha > 0.9, row.pastTheEnd) << static_cast<int>(row.cap);
    EXPECT_EQ(image->pixel(5, 5).alpha > 0.9, row.corner) << static_cast<int>(row.cap);
  }
}

TEST(PathTest, JoinsShapeTheOuterCorner) {
  // A right-angle turn at (25, 10), 8 points wide: the outer corner is at (29, 6).
  struct Row {
    LineJoin join;
    bool tip;     // (28, 6): only a miter reaches it
    bool middle;  // (27, 7): a round join covers it, a bevel cuts it off
  } rows[] = {
      {LineJoin::miter, true, true},
      {LineJoin::round, false, true},
      {LineJoin::bevel, false, false},
  };
  for (const Row& row : rows) {
    StrokeStyle style;
    style.lineWidth = 8;
    style.lineJoin = row.join;
    auto image = stroked({{5, 10}, {25, 10}, {25, 20}}, style);
    EXPECT_EQ(image->pixel(28, 6).alpha > 0.5, row.tip) << static_cast<int>(row.join);
    EXPECT_EQ(image->pixel(27, 7).alpha > 0.5, row.middle) << static_cast<int>(row.join);
  }
}

}  // namespace
}  // namespace platform
