/*
 * Checks rectangle and affine transform arithmetic against results worked out by hand. The tests
 * build their own values and share no state, so they can run in any order. Whole numbers and
 * simple halves are compared exactly, while results that pass through sines, cosines or an inverse
 * get a small tolerance. The transform tests also fix the order in which combined steps act, which
 * code that places rotated drawing depends on.
 */
#include "platform/graphics/geometry.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/graphics/affine_transform.hpp"

namespace platform {
namespace {

void expectRectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-9) {
  EXPECT_NEAR(actual.x(), expected.x(), tolerance);
  EXPECT_NEAR(actual.y(), expected.y(), tolerance);
  EXPECT_NEAR(actual.width(), expected.width(), tolerance);
  EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

TEST(RectTest, EdgesOfANegativeSizedRectAreThoseOfItsMirror) {
  // The rect starts at (10, 20) and runs backwards, so it covers x from 10 - 4 = 6 to 10 and y
  // from 20 - 6 = 14 to 20.
  Rect r = Rect::make(10, 20, -4, -6);
  EXPECT_EQ(r.minX(), 6);
  EXPECT_EQ(r.maxX(), 10);
  EXPECT_EQ(r.minY(), 14);
  EXPECT_EQ(r.maxY(), 20);
  EXPECT_EQ(r.standardized(), Rect::make(6, 14, 4, 6));
  EXPECT_EQ(r.center(), (Point{8, 17}));
}

TEST(RectTest, InsetAndOffset) {
  Rect r = Rect::make(0, 0, 100, 50);
  // An inset moves the origin by the amount and takes it twice from the size: 100 - 2 * 10 = 80
  // and 50 - 2 * 5 = 40. Negative amounts grow the rect.
  EXPECT_EQ(r.insetBy(10, 5), Rect::make(10, 5, 80, 40));
  EXPECT_EQ(r.insetBy(-0.5, -0.5), Rect::make(-0.5, -0.5, 101, 51));
  // The insets run top, left, bottom, right: the width is 100 - 2 - 4 = 94 and the height 50 - 1 -
  // 3 = 46.
  EXPECT_EQ(r.inset(EdgeInsets{1, 2, 3, 4}), Rect::make(2, 1, 94, 46));
  EXPECT_EQ(r.offsetBy(3, -7), Rect::make(3, -7, 100, 50));
}

TEST(RectTest, ContainmentIsHalfOpen) {
  Rect r = Rect::make(0, 0, 10, 10);
  struct Row {
    Point point;
    bool inside;
  } rows[] = {
      {{0, 0}, true},                          // the min corner is inside
      {{9.99, 9.99}, true}, {{10, 5}, false},  // the max edge is outside
      {{5, 10}, false},     {{-0.01, 5}, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(r.contains(row.point), row.inside) << row.point.x << "," << row.point.y;
  }
  // A rect may share the max edge although a point on that edge is outside: 2 + 8 = 10 still fits,
  // 2 + 9 = 11 does not.
  EXPECT_TRUE(r.contains(Rect::make(2, 2, 8, 8)));
  EXPECT_FALSE(r.contains(Rect::make(2, 2, 9, 8)));
  EXPECT_FALSE(Rect::make(5, 5, 0, 0).contains(Point{5, 5}));  // an empty rect holds nothing
}

TEST(RectTest, IntersectionAndUnion) {
  Rect a = Rect::make(0, 0, 10, 10);
  struct Row {
    Rect b;
    std::optional<Rect> shared;
  } rows[] = {
      {Rect::make(5, 5, 10, 10), Rect::make(5, 5, 5, 5)},    // overlapping corner
      {Rect::make(10, 0, 5, 5), std::nullopt},               // touching edge shares no area
      {Rect::make(20, 20, 1, 1), std::nullopt},              // apart
      {Rect::make(2, 2, 2, 2), Rect::make(2, 2, 2, 2)},      // inside
      {Rect::make(12, 12, -4, -4), Rect::make(8, 8, 2, 2)},  // negative size, standardised
  };
  for (const Row& row : rows) {
    EXPECT_EQ(a.intersection(row.b), row.shared);
    // The yes-or-no answer has to agree with whether an intersection came back, touching edges
    // included.
    EXPECT_EQ(a.intersects(row.b), row.shared.has_value());
  }
  // The union spans x from 0 to 25 and y from -5 to 10, hence the height of 15.
  EXPECT_EQ(a.unionWith(Rect::make(20, -5, 5, 5)), Rect::make(0, -5, 25, 15));
  // Rounds outwards: x from 0.2 to 1.7 and y from 0.7 to 1.8 both become 0 to 2.
  EXPECT_EQ(Rect::make(0.2, 0.7, 1.5, 1.1).integral(), Rect::make(0, 0, 2, 2));
}

TEST(AffineTransformTest, RotationTurnsClockwiseOnScreen) {
  // A quarter turn maps the x axis onto the y axis (downwards on screen).
  AffineTransform quarter = AffineTransform::rotation(std::numbers::pi / 2);
  Point p = quarter.apply(Point{1, 0});
  EXPECT_NEAR(p.x, 0, 1e-12);
  EXPECT_NEAR(p.y, 1, 1e-12);
}

TEST(AffineTransformTest, ConcatenationAppliesTheLeftFirst) {
  auto scale = AffineTransform::scale(2, 3);
  auto move = AffineTransform::translation(10, 20);
  // Scaling first gives (2, 3), then moving gives (12, 23). In the other order (1, 1) moves to
  // (11, 21) and scales to (22, 63).
  EXPECT_EQ(scale.concatenating(move).apply(Point{1, 1}), (Point{12, 23}));
  EXPECT_EQ(move.concatenating(scale).apply(Point{1, 1}), (Point{22, 63}));
  // translatedBy/scaledBy apply the new step before the old transform.
  EXPECT_EQ(scale.translatedBy(10, 20).apply(Point{1, 1}), (Point{22, 63}));
  EXPECT_EQ(move.scaledBy(2, 3).apply(Point{1, 1}), (Point{12, 23}));
}

TEST(AffineTransformTest, InverseUndoesTheTransform) {
  // The uneven scale between a rotation and a move makes the order of the undoing steps matter.
  AffineTransform t = AffineTransform::rotation(0.7)
                          .concatenating(AffineTransform::scale(2, 0.5))
                          .concatenating(AffineTransform::translation(-3, 8));
  auto inverse = t.inverted();
  ASSERT_TRUE(inverse.has_value());
  Point back = inverse->apply(t.apply(Point{4.5, -2}));
  EXPECT_NEAR(back.x, 4.5, 1e-12);
  EXPECT_NEAR(back.y, -2, 1e-12);
  EXPECT_TRUE(t.concatenating(*inverse).inverted().has_value());
  // With x scaled by 0, different points land on the same one, so there is nothing to invert and
  // the optional is empty.
  EXPECT_FALSE(AffineTransform::scale(0, 1).inverted().has_value());  // collapses the plane
}

TEST(AffineTransformTest, RectMapsToTheBoundingBoxOfItsCorners) {
  Rect r = Rect::make(0, 0, 10, 20);
  // The quarter turn sends (x, y) to (-y, x), so the corner (10, 20) lands on (-20, 10) and the
  // box reaches left of the origin.
  expectRectNear(AffineTransform::rotation(std::numbers::pi / 2).apply(r),
                 Rect::make(-20, 0, 20, 10));
  // The corners of this square lie at distance sqrt(2) from the origin, and an eighth turn puts
  // them on the axes.
  expectRectNear(
      AffineTransform::rotation(std::numbers::pi / 4).apply(Rect::make(-1, -1, 2, 2)),
      Rect::make(-std::sqrt(2.0), -std::sqrt(2.0), 2 * std::sqrt(2.0), 2 * std::sqrt(2.0)));
  EXPECT_EQ(AffineTransform::identity().apply(r), r);
}

}  // namespace
}  // namespace platform
