#include "tracking/route_map/gradient_polyline.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <span>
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

// Every vertex, value and kind of `line` is the one a line drawn whole from `points` holds.
void expectSameAsWhole(const GradientPolyline& line, const std::vector<LocationPointPtr>& points,
                       RouteDisplayType type) {
  const GradientPolyline whole(points, {platform::Color::black()}, type);
  ASSERT_EQ(line.pointCount(), whole.pointCount());
  ASSERT_EQ(line.points().size(), whole.points().size());
  for (std::size_t i = 0; i < whole.pointCount(); ++i) {
    ASSERT_EQ(line.points()[i].x, whole.points()[i].x) << i;
    ASSERT_EQ(line.points()[i].y, whole.points()[i].y) << i;
    ASSERT_EQ(line.value(i), whole.value(i)) << i;
    ASSERT_EQ(line.pointType(i), whole.pointType(i)) << i;
  }
  EXPECT_EQ(line.boundingMapRect(), whole.boundingMapRect());
}

TEST(GradientPolylineTest, ALineContinuedAsATripGrowsIsTheLineOfTheWholeTrip) {
  // A recording drawn as it grows: a fix at a time, then a burst (a map opened late, a tick
  // after many fixes), with a pause marking the last point between two drawings.
  const auto all = longTrip(200'000);
  for (RouteDisplayType type : {RouteDisplayType::speed, RouteDisplayType::altitude}) {
    std::vector<LocationPointPtr> points(all.begin(), all.begin() + 1);
    for (auto& point : points) point = std::make_shared<LocationPoint>(*point);
    auto line =
        std::make_shared<GradientPolyline>(points, std::vector{platform::Color::black()}, type);
    line->minValue = 1;
    line->maxValue = 2;
    for (std::size_t grown : {2u, 3u, 10u, 150'000u, 200'000u}) {
      while (points.size() < grown)
        points.push_back(std::make_shared<LocationPoint>(*all[points.size()]));
      if (grown == 10u) points.back()->setPointType(PointType::moving());
      auto next = GradientPolyline::continuing(*line, points);
      if (grown == 10u) {
        // The pause marks the last point drawn: the next line reads its kind again.
        points.back()->setPointType(PointType::startPause());
      }
      const std::size_t before = line->pointCount();
      EXPECT_EQ(next->minValue, 1);
      EXPECT_EQ(next->maxValue, 2);
      // The line it continues still reads its own points, untouched by the new ones.
      ASSERT_EQ(line->points().size(), before);
      line = std::move(next);
    }
    line = GradientPolyline::continuing(*line, points);  // the mark, with no new point
    expectSameAsWhole(*line, points, type);
  }
}

TEST(GradientPolylineTest, TwoLinesContinuingOneLineEachKeepTheirOwnPoints) {
  const auto points = longTrip(1'000);
  const std::span<const LocationPointPtr> all(points);
  const GradientPolyline first(all.first(100), {platform::Color::black()}, RouteDisplayType::speed);
  const auto longer = GradientPolyline::continuing(first, all.first(900));
  const auto shorter = GradientPolyline::continuing(first, all.first(300));
  expectSameAsWhole(*longer, {points.begin(), points.begin() + 900}, RouteDisplayType::speed);
  expectSameAsWhole(*shorter, {points.begin(), points.begin() + 300}, RouteDisplayType::speed);
  expectSameAsWhole(first, {points.begin(), points.begin() + 100}, RouteDisplayType::speed);
}

}  // namespace
}  // namespace trellium
