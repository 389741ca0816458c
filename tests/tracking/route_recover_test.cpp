/*
 * Checks that recording, pause and stop times can be rebuilt from a route's points alone, using
 * their kinds and timestamps. Each row lists the points and the three totals expected from
 * RouteRecover::timeInfo().
 */
#include "tracking/route_recover.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace trellium {
namespace {

struct Mark {
  PointType type;
  double timestamp;  // seconds
};

TEST(RouteRecoverTest, RebuildsTimesFromPointKinds) {
  const PointType M = PointType::moving();
  const PointType S = PointType::stopping();
  const PointType P0 = PointType::startPause();
  const PointType P1 = PointType::endPause();
  struct Case {
    const char* what;
    std::vector<Mark> points;
    double suspended;
    double all;
    double stopped;
  };
  // Traced for the stop, pause and closing stop: the pause runs from 10 to 20, so 10 s are
  // suspended and 25 - 10 = 15 s recorded. The stops run from 5 to 8 and from 21 to 25, 3 + 4 = 7
  // s. In the 0.4 s row the sum 0.8 rounds to 1, while rounding each span first would give 0.
  const Case cases[] = {
      {"no points", {}, 0, 0, 0},
      {"one moving point", {{M, 5}}, 0, 0, 0},
      {"one stopping point", {{S, 5}}, 0, 0, 0},
      {"one pause start", {{P0, 5}}, 0, 0, 0},
      {"one pause end", {{P1, 5}}, 0, 0, 0},
      {"moving only", {{M, 0}, {M, 10}, {M, 20}}, 0, 20, 0},
      {"a stop inside the segment", {{M, 0}, {S, 10}, {S, 15}, {M, 30}}, 0, 30, 20},
      {"a pause is not recording time", {{M, 0}, {P0, 10}, {P1, 70}, {M, 80}}, 60, 20, 0},
      {"a stop open at the pause is dropped", {{M, 0}, {S, 10}, {P0, 20}}, 0, 20, 0},
      {"a stop open at the end is dropped", {{M, 0}, {S, 10}, {S, 20}}, 0, 20, 0},
      {"ending on a pause end adds nothing after it", {{M, 0}, {P0, 10}, {P1, 70}}, 60, 10, 0},
      {"a stop, a pause, then a stop that closes",
       {{M, 0}, {S, 5}, {M, 8}, {P0, 10}, {P1, 20}, {S, 21}, {M, 25}},
       10,
       15,
       7},
      {"spans of 0.4 s and 0.4 s are rounded only at the end",
       {{M, 0}, {P0, 0.4}, {P1, 10}, {M, 10.4}},
       10,
       1,
       0},
      {"halves round away from zero", {{M, 0}, {M, 2.5}}, 0, 3, 0},
      {"recording starts at the first point, not at 0",
       {{M, 1000}, {S, 1010}, {M, 1040}},
       0,
       40,
       30},
  };
  for (const Case& c : cases) {
    std::vector<LocationPointPtr> points;
    for (const Mark& m : c.points) {
      // Everything but kind and timestamp is zero, so the totals cannot lean on speed or position.
      points.push_back(std::make_shared<LocationPoint>(m.type, m.timestamp, 0, 0, 0, 0,
                                                       platform::Coordinate2D{}, 0));
    }
    const std::shared_ptr<RouteTimeInfo> time = RouteRecover::timeInfo(points);
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->suspendedTime, c.suspended) << c.what;
    EXPECT_EQ(time->allTime, c.all) << c.what;
    EXPECT_EQ(time->stoppedTime, c.stopped) << c.what;
  }
}

}  // namespace
}  // namespace trellium
