#include "app/services/graph_data/route_graph_data_generator.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tracking/location_point_calculator.hpp"
#include "tracking/route_additional_info.hpp"
#include "tracking/route_time_info.hpp"

namespace korvane {
namespace {

using platform::charts::ChartDataEntry;
using trellium::LocationPoint;
using trellium::LocationPointPtr;
using trellium::PointType;

class FixedUnits : public trellium::IUnitsSettings {
 public:
  explicit FixedUnits(trellium::Units units) : units_(units) {}
  trellium::Units speedUnitType() const override { return units_; }

 private:
  trellium::Units units_;
};

std::shared_ptr<trellium::UnitsProvider> unitsIn(trellium::Units units) {
  return std::make_shared<trellium::UnitsProvider>(std::make_shared<FixedUnits>(units));
}

LocationPointPtr pointAt(double t, double speed = 5, PointType type = PointType::moving()) {
  return std::make_shared<LocationPoint>(type, t, 3, 5, speed, 100,
                                         platform::Coordinate2D{48.0, 11.0}, 0);
}

trellium::RoutePtr routeOf(std::vector<LocationPointPtr> points, double allTime,
                           double creationTime = 0) {
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  trellium::RouteAdditionalInfo info(points, *calculator);
  return std::make_shared<trellium::Route>(calculator, info,
                                           std::make_shared<trellium::RouteTimeInfo>(0, allTime, 0),
                                           std::move(points), creationTime);
}

/// One point a second from `from` to `to`, both included, each with its own speed.
void appendSeconds(std::vector<LocationPointPtr>& points, int from, int to) {
  for (int t = from; t <= to; ++t) points.push_back(pointAt(t, t));
}

std::vector<LocationPointPtr> recordedWithPause(int pauseStart, int pauseEnd, int last,
                                                bool marked) {
  std::vector<LocationPointPtr> points;
  appendSeconds(points, 0, pauseStart);
  appendSeconds(points, pauseEnd, last);
  if (marked) {
    points[pauseStart]->setPointType(PointType::startPause());
    points[pauseStart + 1]->setPointType(PointType::endPause());
  }
  return points;
}

std::vector<ChartDataEntry> speedEntries(const trellium::RoutePtr& route,
                                         std::size_t maxEntries = 100000) {
  RouteGraphDataGenerator generator(route, maxEntries, unitsIn(trellium::Units::si));
  return generator.generate(generator.speedValueFunction());
}

double xOfPointAt(const std::vector<ChartDataEntry>& entries, double t) {
  const auto it = std::find_if(entries.begin(), entries.end(), [&](const ChartDataEntry& e) {
    return e.data<LocationPoint>()->timestamp() == t;
  });
  return it == entries.end() ? -1 : it->x;
}

TEST(RouteGraphDataGeneratorTest, EntriesStartAtCreationAndLeaveOutPauses) {
  // The worked example: 0-100 s, a pause, 400-500 s, all time 200 s.
  for (const bool marked : {false, true}) {
    SCOPED_TRACE(marked ? "with pause marks" : "without pause marks");
    const auto entries = speedEntries(routeOf(recordedWithPause(100, 400, 500, marked), 200));
    ASSERT_EQ(entries.size(), 202u);
    EXPECT_EQ(xOfPointAt(entries, 100), 100);
    EXPECT_EQ(xOfPointAt(entries, 400), 100);
    EXPECT_EQ(xOfPointAt(entries, 401), 101);
    EXPECT_EQ(entries.back().x, 200);
  }
  EXPECT_TRUE(speedEntries(routeOf({}, 0)).empty());
  // Stamped before the trip was created: no entry.
  const auto late = speedEntries(routeOf({pointAt(90), pointAt(100), pointAt(101)}, 1, 100));
  ASSERT_EQ(late.size(), 2u);
  EXPECT_EQ(late[0].x, 0);
  EXPECT_EQ(late[1].x, 1);
}

TEST(RouteGraphDataGeneratorTest, AnEarlyPauseNeverPinsTheTailWhenMarked) {
  // Recorded 0-1000 s, paused 300 s, recorded 1300-3000 s: all time 2700 s.
  const auto marked = speedEntries(routeOf(recordedWithPause(1000, 1300, 3000, true), 2700));
  ASSERT_EQ(marked.size(), 2702u);
  for (std::size_t i = 1; i < marked.size(); ++i) {
    ASSERT_LE(marked[i].x - marked[i - 1].x, 1) << "at " << i;
    ASSERT_GE(marked[i].x - marked[i - 1].x, i == 1001 ? 0 : 1) << "at " << i;
  }
  EXPECT_EQ(marked.back().x, 2700);
  // Without marks the all-time rule alone shifts the points after the pause right and then
  // holds every point past the all time at it.
  const auto unmarked = speedEntries(routeOf(recordedWithPause(1000, 1300, 3000, false), 2700));
  EXPECT_EQ(xOfPointAt(unmarked, 1300), 1300);
  EXPECT_EQ(xOfPointAt(unmarked, 2700), 2700);
  EXPECT_EQ(xOfPointAt(unmarked, 2701), 2700);
  EXPECT_EQ(unmarked.back().x, 2700);
}

TEST(RouteGraphDataGeneratorTest, ReductionKeepsShapeAndTheLastPointOfEachPosition) {
  // On one straight line: only the ends stay, with their points.
  std::vector<LocationPointPtr> line;
  for (int t = 0; t < 10; ++t) line.push_back(pointAt(t, 2.0 * t));
  const auto ends = speedEntries(routeOf(line, 9), 5);
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].data<LocationPoint>(), line.front());
  EXPECT_EQ(ends[1].data<LocationPoint>(), line.back());

  // Room for every entry: unchanged, each with its own point, except that points with the
  // same x and y all come back carrying the last of them (1.4 s rounds to 1; a speed of -0 is
  // the same number as 0).
  std::vector<LocationPointPtr> points = {pointAt(0, 3),    pointAt(1, 7),   pointAt(1.4, 7),
                                          pointAt(2, -0.0), pointAt(2.3, 0), pointAt(3, 1)};
  const auto all = speedEntries(routeOf(points, 3), 6);
  const std::vector<LocationPointPtr> carried = {points[0], points[2], points[2],
                                                 points[4], points[4], points[5]};
  ASSERT_EQ(all.size(), carried.size());
  for (std::size_t i = 0; i < all.size(); ++i) {
    EXPECT_EQ(all[i].data<LocationPoint>(), carried[i]) << "entry " << i;
  }
}

TEST(RouteGraphDataGeneratorTest, SpeedIsInTheStoredUnit) {
  const auto route = routeOf({pointAt(0, 10)}, 0);
  const LocationPoint& point = *route->locationPointsArray().front();
  for (const auto& [units, expected] :
       {std::pair{trellium::Units::si, 10.0}, std::pair{trellium::Units::km, 36.0},
        std::pair{trellium::Units::miles, 22.369363}}) {
    RouteGraphDataGenerator generator(route, 1000, unitsIn(units));
    EXPECT_NEAR(generator.speedValue(point), expected, 1e-9);
    EXPECT_NEAR(generator.generate(generator.speedValueFunction()).front().y, expected, 1e-9);
  }
}

}  // namespace
}  // namespace korvane
