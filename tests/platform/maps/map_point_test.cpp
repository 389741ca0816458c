#include "platform/maps/map_point.hpp"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <cmath>
#include <numbers>
#include <sstream>

namespace platform {
namespace {

TEST(MapPointTest, ProjectsOntoTheSquareWorld) {
  struct Case {
    Coordinate2D coordinate;
    MapPoint expected;
  };
  const double half = kMapWorldSize / 2;
  const Case cases[] = {
      // Null island is the centre of the world.
      {{0, 0}, {half, half}},
      // The antimeridian is the western edge; x grows eastwards.
      {{0, -180}, {0, half}},
      {{0, 90}, {half * 1.5, half}},
      // The northern Mercator limit is the top edge, the southern one the bottom.
      {{kMercatorLatitudeLimit, 0}, {half, 0}},
      {{-kMercatorLatitudeLimit, 0}, {half, kMapWorldSize}},
      // Latitudes past the limit are clamped, poles included.
      {{89.9, 0}, {half, 0}},
      {{-90, 0}, {half, kMapWorldSize}},
  };
  for (const Case& c : cases) {
    const MapPoint point = mapPointForCoordinate(c.coordinate);
    EXPECT_NEAR(point.x, c.expected.x, 1e-6)
        << c.coordinate.latitude << "," << c.coordinate.longitude;
    EXPECT_NEAR(point.y, c.expected.y, 1e-6)
        << c.coordinate.latitude << "," << c.coordinate.longitude;
  }
}

TEST(MapPointTest, MercatorOrdinateAtFortyFiveDegrees) {
  // y = (1/2 - ln(tan(pi/4 + phi/2)) / (2 pi)) * world, with ln(tan(67.5 deg)) = 0.881373587...
  const MapPoint point = mapPointForCoordinate({45, 0});
  EXPECT_NEAR(point.y, (0.5 - 0.88137358701954302 / (2 * std::numbers::pi)) * kMapWorldSize, 1e-6);
  // North is up: a point further north has a smaller y.
  EXPECT_LT(mapPointForCoordinate({46, 0}).y, point.y);
}

TEST(MapPointTest, CoordinateRoundTrip) {
  for (const Coordinate2D c : {Coordinate2D{0, 0}, Coordinate2D{51.4779, -0.0015},
                               Coordinate2D{-33.8568, 151.2153}, Coordinate2D{84.9, 179.9}}) {
    const Coordinate2D back = coordinateForMapPoint(mapPointForCoordinate(c));
    EXPECT_NEAR(back.latitude, c.latitude, 1e-12);
    EXPECT_NEAR(back.longitude, c.longitude, 1e-12);
  }
}

// Distance between a start and the point the geodesic reaches after `meters` along `bearing`.
struct Step {
  double latitude;  // degrees
  double bearing;   // degrees
  double meters;
};

double measured(const Step& step, double* reference) {
  const auto& geodesic = GeographicLib::Geodesic::WGS84();
  const double startLongitude = 10.0;
  double latitude2 = 0;
  double longitude2 = 0;
  geodesic.Direct(step.latitude, startLongitude, step.bearing, step.meters, latitude2, longitude2);
  // The reference is measured between the coordinates actually compared, after projection.
  const MapPoint a = mapPointForCoordinate({step.latitude, startLongitude});
  const MapPoint b = mapPointForCoordinate({latitude2, longitude2});
  const Coordinate2D from = coordinateForMapPoint(a);
  const Coordinate2D to = coordinateForMapPoint(b);
  geodesic.Inverse(from.latitude, from.longitude, to.latitude, to.longitude, *reference);
  return metersBetweenMapPoints(a, b);
}

TEST(MapPointTest, LocalFormulaAgreesWithTheGeodesicUpToOneKilometre) {
  const double latitudes[] = {0, 45, 70, 85, -45, -70, -85};
  const double bearings[] = {0, 30, 45, 60, 90, 120, 135, 180, 225, 270, 300, 315};
  const double lengths[] = {0.5, 10, 100, 500, 999};
  double worst = 0;
  for (double latitude : latitudes) {
    for (double bearing : bearings) {
      for (double length : lengths) {
        double reference = 0;
        const double meters = measured({latitude, bearing, length}, &reference);
        const double relative = std::abs(meters - reference) / reference;
        worst = std::max(worst, relative);
        EXPECT_LT(relative, 4e-8) << "latitude " << latitude << " bearing " << bearing << " length "
                                  << length << ": " << meters << " vs " << reference;
      }
    }
  }
  std::ostringstream text;
  text << std::scientific << worst;
  RecordProperty("worst_relative_error", text.str());
}

TEST(MapPointTest, LongStepsFollowTheGeodesic) {
  const Step steps[] = {
      {0, 90, 1001},         // just past the local range
      {45, 30, 25'000},      // a long gap in a recording
      {70, 270, 1'000'000},  // a jump across a continent
      {-33, 135, 5'000'000},
  };
  for (const Step& step : steps) {
    double reference = 0;
    const double meters = measured(step, &reference);
    EXPECT_NEAR(meters, reference, reference * 1e-12) << step.latitude << " " << step.bearing;
  }
}

TEST(MapPointTest, StepAcrossTheAntimeridianIsShort) {
  // x jumps by almost the whole world, but the two fixes are 2.2 km apart on the ground.
  const MapPoint west = mapPointForCoordinate({0, 179.99});
  const MapPoint east = mapPointForCoordinate({0, -179.99});
  double reference = 0;
  GeographicLib::Geodesic::WGS84().Inverse(0, 179.99, 0, -179.99, reference);
  EXPECT_NEAR(metersBetweenMapPoints(west, east), reference, 1e-6);
  EXPECT_LT(reference, 2500);
}

TEST(MapPointTest, DistanceIsSymmetricAndZeroForOnePoint) {
  const MapPoint a = mapPointForCoordinate({48.8584, 2.2945});
  const MapPoint b = mapPointForCoordinate({48.8606, 2.3376});
  EXPECT_EQ(metersBetweenMapPoints(a, a), 0);
  EXPECT_NEAR(metersBetweenMapPoints(a, b), metersBetweenMapPoints(b, a), 1e-9);
}

}  // namespace
}  // namespace platform
