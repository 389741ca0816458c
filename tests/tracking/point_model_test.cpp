/*
 * Checks the small value types and calculations behind a recorded track: point kinds and their
 * byte values, points built from fixes, compass sectors, angle conversion, colour blending, and
 * bearing and distance between points. Many of the tests walk a table of inputs and expected
 * results, so a new edge case is usually one more row. The tests share no state and need no clock
 * or location manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/maps/map_point.hpp"
#include "tracking/angles.hpp"
#include "tracking/color_interpolation.hpp"
#include "tracking/compass_directions_enum.hpp"
#include "tracking/location_point.hpp"
#include "tracking/location_point_calculator.hpp"

namespace trellium {
namespace {

// Serves as an input only: NaN is unequal even to itself, so it could not be an expected value in
// EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(PointTypeTest, ByteValuesRoundTripAndCasesCompare) {
  struct Case {
    PointType type;
    std::uint8_t byte;
    PointType::Case kind;
    const char* description;
  };
  // A position uses two byte values, one for each payload, and the pauses follow. Renumbering
  // would make bytes that are already stored read back as a different kind.
  const Case cases[] = {
      {PointType::position(PositionType::moving), 0, PointType::Case::position, "position(moving)"},
      {PointType::position(PositionType::stopping), 1, PointType::Case::position,
       "position(stopping)"},
      {PointType::startPause(), 2, PointType::Case::startPause, "startPause"},
      {PointType::endPause(), 3, PointType::Case::endPause, "endPause"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.type.byteValue(), c.byte);
    EXPECT_EQ(c.type.kind(), c.kind);
    EXPECT_EQ(c.type.description(), c.description);
    EXPECT_EQ(PointType::fromByteValue(c.byte), c.type);
    for (const Case& other : cases) {
      // Equal only to itself: same case and, for positions, the same payload.
      EXPECT_EQ(c.type == other.type, c.byte == other.byte) << c.description << other.description;
    }
  }
  EXPECT_EQ(PointType::moving(), PointType::position(PositionType::moving));
  EXPECT_EQ(PointType::stopping().positionType(), PositionType::stopping);
  // Only positions carry a position type; for a pause it is empty.
  EXPECT_EQ(PointType::endPause().positionType(), std::nullopt);
  // A byte outside the four kinds (a corrupt store value) is no kind at all.
  EXPECT_EQ(PointType::fromByteValue(4), std::nullopt);
  EXPECT_EQ(PointType::fromByteValue(255), std::nullopt);
}

TEST(LocationPointTest, DefaultPointIsAStoppingPointAtZero) {
  const LocationPoint point;
  // The default kind is stopping, byte value 1, and not moving, whose byte value is 0.
  EXPECT_EQ(point.pointType(), PointType::stopping());
  EXPECT_EQ(point.timestamp(), 0);
  EXPECT_EQ(point.speed(), 0);
  EXPECT_EQ(point.altitude(), 0);
  EXPECT_EQ(point.heading(), 0);
  EXPECT_EQ(point.coordinate(), (platform::Coordinate2D{0, 0}));
}

TEST(LocationPointTest, BuiltFromAFix) {
  struct Case {
    double speed;
    double course;
    double expectedSpeed;
    double expectedHeading;
  };
  // Invalid speed and invalid course are treated differently: the speed is replaced by 0, while a
  // course of -1 is kept, so readers of the heading must expect a negative value.
  const Case cases[] = {
      {12.5, 90, 12.5, 90},     // valid speed and course are copied
      {0, 0, 0, 0},             // standing still heading north
      {-1, -1, 0, -1},          // undefined speed becomes 0; an invalid course stays -1
      {kNaN, 359.9, 0, 359.9},  // NaN speed is undefined too
  };
  for (const Case& c : cases) {
    platform::Location fix;
    fix.timestamp = platform::Date{789.25};
    fix.coordinate = {52.52, 13.405};
    // An altitude below zero is a valid value and must come through unchanged.
    fix.altitude = -12;
    fix.horizontalAccuracy = 5;
    fix.verticalAccuracy = 8;
    fix.speed = c.speed;
    fix.course = c.course;
    const LocationPoint point(fix);
    // The constructor does not judge the speed: even 12.5 m/s gives a stopping point. Code that
    // needs the real kind has to set it afterwards.
    EXPECT_EQ(point.pointType(), PointType::stopping());
    EXPECT_EQ(point.timestamp(), 789.25);
    EXPECT_EQ(point.coordinate(), fix.coordinate);
    EXPECT_EQ(point.altitude(), -12);
    EXPECT_EQ(point.horizontalAccuracy(), 5);
    EXPECT_EQ(point.verticalAccuracy(), 8);
    EXPECT_EQ(point.speed(), c.expectedSpeed) << c.speed;
    EXPECT_EQ(point.heading(), c.expectedHeading) << c.course;
  }
}

TEST(LocationPointTest, DebugDescriptionListsEveryField) {
  // The arguments are kind, timestamp, vertical accuracy, horizontal accuracy, speed, altitude,
  // coordinate and heading. Vertical comes before horizontal, and since these are plain numbers
  // the compiler would not notice a swap; the distinct values here make one visible in the text.
  const LocationPoint point(PointType::endPause(), 10, 3, 4, 5.5, -2, {1.5, -0.25}, 270);
  EXPECT_EQ(point.debugDescription(),
            "pointType: endPause\ntimestamp: 10\nverticalAccuracy: 3\nhorizontalAccuracy: 4\n"
            "speed: 5.5\naltitude: -2\ncoordinate lat: 1.5 lng: -0.25\nheading: 270");
}

TEST(CompassDirectionTest, SectorsAndTheBandsBetweenThem) {
  struct Case {
    double degrees;
    CompassDirectionsEnum expected;
  };
  using D = CompassDirectionsEnum;
  // The sectors are separated by bands about one degree wide that belong to no direction. A sector
  // includes its upper edge, so 68 is still NE, and the band after it includes its own end, so 69
  // is unknown. The last band is the exception: 339 is already north. North wraps round, from 339
  // through 0 to 22.
  const Case cases[] = {
      {0, D::N},
      {22, D::N},  // north up to 22 inclusive
      {22.5, D::unknown},
      {23, D::unknown},  // the band 22 < h <= 23
      {23.01, D::NE},
      {68, D::NE},
      {68.5, D::unknown},
      {69, D::unknown},
      {90, D::E},
      {113, D::E},
      {113.5, D::unknown},
      {135, D::SE},
      {158, D::SE},
      {158.5, D::unknown},
      {180, D::S},
      {203, D::S},
      {203.5, D::unknown},
      {225, D::SW},
      {248, D::SW},
      {248.5, D::unknown},
      {270, D::W},
      {293, D::W},
      {293.5, D::unknown},
      {315, D::NW},
      {338, D::NW},
      {338.5, D::unknown},  // the band 338 < h < 339
      {339, D::N},
      {359.99, D::N},
      {-1, D::N},          // an invalid (negative) heading reads
                           // as north
      {kNaN, D::unknown},  // an undefined heading
  };
  for (const Case& c : cases) {
    EXPECT_EQ(compassDirection(c.degrees), c.expected) << c.degrees;
  }
}

TEST(AnglesTest, ConvertWithTheFixedPi) {
  // The half-turn must convert exactly in both directions. The round trip of 37.5 goes through two
  // roundings, so it is compared with a tolerance of a few units in the last place.
  EXPECT_EQ(degreesToRadians(180), 3.141592653589793);
  EXPECT_EQ(radiansToDegrees(3.141592653589793), 180);
  EXPECT_DOUBLE_EQ(radiansToDegrees(degreesToRadians(37.5)), 37.5);
}

TEST(ColorInterpolationTest, MovesEveryComponentWithoutClamping) {
  const platform::Color from{0.2, 0.4, 0.6, 1.0};
  const platform::Color to{1.0, 0.0, 0.6, 0.0};
  struct Case {
    double fraction;
    platform::Color expected;
  };
  // Each component is from + (to - from) * fraction. At fraction 2 red is 0.2 + 0.8 * 2 = 1.8 and
  // alpha is 1 - 1 * 2 = -1, so a caller that needs values between 0 and 1 has to limit the
  // fraction or the result.
  const Case cases[] = {
      {0, from},                      // the receiver itself
      {1, to},                        // the target
      {0.5, {0.6, 0.2, 0.6, 0.5}},    // halfway
      {2, {1.8, -0.4, 0.6, -1.0}},    // past the target: extrapolated, not clamped
      {-0.5, {-0.2, 0.6, 0.6, 1.5}},  // before the receiver
  };
  for (const Case& c : cases) {
    const platform::Color color = interpolated(from, to, c.fraction);
    EXPECT_NEAR(color.red, c.expected.red, 1e-12) << c.fraction;
    EXPECT_NEAR(color.green, c.expected.green, 1e-12) << c.fraction;
    EXPECT_NEAR(color.blue, c.expected.blue, 1e-12) << c.fraction;
    EXPECT_NEAR(color.alpha, c.expected.alpha, 1e-12) << c.fraction;
  }
}

// Only the kind and the coordinate vary, since the bearing and distance checks depend on nothing
// else; the other fields are zero.
LocationPoint pointAt(double latitude, double longitude, PointType type = PointType::moving()) {
  return LocationPoint(type, 0, 0, 0, 0, 0, {latitude, longitude}, 0);
}

TEST(LocationPointCalculatorTest, InitialBearing) {
  struct Case {
    platform::Coordinate2D from;
    platform::Coordinate2D to;
    double expected;  // degrees
  };
  // Due west comes out of the arc tangent as -90 and becomes 270 after adding 360. In the last row
  // the great circle bends towards the pole: the start is about 0.5 * sin(60) = 0.433 degrees
  // north of east, which gives 89.567.
  const Case cases[] = {
      {{0, 0}, {1, 0}, 0},              // due north
      {{0, 0}, {0, 1}, 90},             // due east
      {{1, 0}, {0, 0}, 180},            // due south
      {{0, 1}, {0, 0}, 270},            // due west: negative angle wrapped into [0, 360)
      {{10, 20}, {10, 20}, 0},          // the same point
      {{0, 0}, {-1, -1}, 224.9956365},  // south-west, slightly off 225 on the sphere
      {{60, 0}, {60, 1}, 89.5669},      // eastwards at 60 N starts a little north of east
  };
  const LocationPointCalculator calculator;
  for (const Case& c : cases) {
    const double bearing = calculator.bearing(pointAt(c.from.latitude, c.from.longitude),
                                              pointAt(c.to.latitude, c.to.longitude));
    EXPECT_NEAR(bearing, c.expected, 1e-4) << c.to.latitude << "," << c.to.longitude;
    // The tolerance alone would let a tiny negative bearing pass for 0, so the half-open range is
    // checked separately.
    EXPECT_GE(bearing, 0);
    EXPECT_LT(bearing, 360);
  }
}

TEST(LocationPointCalculatorTest, DistanceIsZeroAcrossAPause) {
  const LocationPointCalculator calculator;
  const LocationPoint current = pointAt(45.0, 7.0);
  const platform::Coordinate2D previousCoordinate{45.001, 7.0};
  // Computed with the same map functions the calculator is expected to use, which allows exact
  // comparison below. The check against 111.1 m guards against an error the two would share.
  const double expected =
      platform::metersBetweenMapPoints(platform::mapPointForCoordinate(current.coordinate()),
                                       platform::mapPointForCoordinate(previousCoordinate));
  EXPECT_NEAR(expected, 111.1, 0.1);  // a thousandth of a degree of latitude
  struct Case {
    PointType previous;
    double expected;
  };
  // The kind of the previous point decides. The current point is moving in every row, so this
  // table does not cover a pause at the current end.
  const Case cases[] = {
      {PointType::moving(), expected},
      {PointType::stopping(), expected},
      {PointType::startPause(), 0},  // nothing is travelled across a pause
      {PointType::endPause(), 0},
  };
  for (const Case& c : cases) {
    const LocationPoint previous =
        pointAt(previousCoordinate.latitude, previousCoordinate.longitude, c.previous);
    EXPECT_EQ(calculator.distance(current, previous), c.expected) << c.previous.description();
    // The statistics hand over the map points they already have: same result.
    EXPECT_EQ(calculator.distanceWithMapPoints(
                  current, platform::mapPointForCoordinate(current.coordinate()), previous,
                  platform::mapPointForCoordinate(previous.coordinate())),
              c.expected)
        << c.previous.description();
  }
}

}  // namespace
}  // namespace trellium
