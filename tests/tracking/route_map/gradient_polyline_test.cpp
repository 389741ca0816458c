#include "tracking/route_map/gradient_polyline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/maps/map_point.hpp"

namespace trellium {
namespace {

// A long trip: enough points to be read in several parts, every kind among them, each value
// and coordinate its own.
std::vector<LocationPointPtr> longTrip(int count) {
  std::vector<LocationPointPtr> points;
  points.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    const PointType kinds[] = {PointType::moving(), PointType::stopping(), PointType::startPause(),
                               PointType::endPause()};
    points.push_back(std::make_shared<LocationPoint>(
        kinds[i % 7 == 0 ? (i / 7) % 4 : 0], 1000.0 + i, 4, 5, 0.001 * i, 400 - 0.01 * i,
        platform::Coordinate2D{47 + 1e-5 * i, 8 + 2e-5 * std::sin(i)}, 90));
  }
  return points;
}

TEST(GradientPolylineTest, ALongTripKeepsEveryPointsVertexValueAndKindInRouteOrder) {
  const auto points = longTrip(300'000);
  for (RouteDisplayType type : {RouteDisplayType::speed, RouteDisplayType::altitude}) {
    const GradientPolyline line(points, {platform::Color::black()}, type);
    ASSERT_EQ(line.pointCount(), points.size());
    ASSERT_EQ(line.points().size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      const LocationPoint& point = *points[i];
      const platform::MapPoint expected = platform::mapPointForCoordinate(point.coordinate());
      ASSERT_EQ(line.points()[i].x, expected.x) << i;
      ASSERT_EQ(line.points()[i].y, expected.y) << i;
      ASSERT_EQ(line.value(i), type == RouteDisplayType::speed ? point.speed() : point.altitude())
          << i;
      ASSERT_EQ(line.pointType(i), point.pointType()) << i;
    }
    EXPECT_EQ(line.boundingMapRect(), platform::boundingMapRect(line.points()));
  }
}

}  // namespace
}  // namespace trellium
