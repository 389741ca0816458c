/*
 * Checks how StatisticsCalculator folds a list of trips into one set of figures. Each trip is
 * built from header values with no points, so the results have to come from the stored times and
 * statistics. Averages are taken per trip and then averaged with equal weight, while times and
 * distances are summed.
 */
#include "tracking/statistics_calculator.hpp"

#include <gtest/gtest.h>

#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"

namespace trellium {
namespace {

struct Header {
  double allTime;        // seconds
  double stoppedTime;    // seconds
  double distance;       // metres
  double maxSpeed;       // m/s
  double averageMoving;  // m/s
  double minElevation;   // metres
  double maxElevation;   // metres
};

RoutePtr trip(const Header& h) {
  static const platform::DateFormatter formatter(
      "MMM dd, yyyy hh:mm:ss a", platform::Locale("en_US"), platform::TimeZone("UTC"));
  return std::make_shared<Route>(
      std::make_shared<LocationPointCalculator>(),
      RouteAdditionalInfo(h.distance, 0, 0, 0, 0, 0, h.maxSpeed, h.averageMoving, h.minElevation,
                          h.maxElevation, 0, 0),
      std::make_shared<RouteTimeInfo>(0, h.allTime, h.stoppedTime), std::vector<LocationPointPtr>{},
      1000, formatter);
}

TEST(StatisticsCalculatorTest, FoldsTripHeaders) {
  struct Case {
    const char* what;
    std::vector<Header> trips;
    RoutesStatistics expected;
  };
  // An overall average is distance over total time per trip, then the plain mean: 3000/600 = 5 and
  // 400/200 = 2 give 3.5. Altitude uses each trip's midpoint: (100 + 300)/2 = 200 and (-20 + 40)/2
  // = 10 give 105. A trip of zero time contributes 0 instead of a division by zero.
  const Case cases[] = {
      {"no trips", {}, {}},
      {"a trip without time has no overall average whatever its distance",
       {{0, 0, 500, 3, 2, 10, 20}},
       {1, 0, 0, 0, 500, 3, 2, 0, 20, 15}},
      {"moving averages weigh each trip the same, whatever its length",
       {{100, 0, 1000, 12, 10, 0, 0}, {4000, 0, 80000, 30, 20, 0, 0}},
       {2, 4100, 4100, 0, 81000, 30, 15, (10 + 20) / 2.0, 0, 0}},
      {"times, stops and altitudes",
       {{600, 100, 3000, 15, 6, 100, 300}, {200, 50, 400, 9, 3, -20, 40}},
       {2, 800, 650, 150, 3400, 15, 4.5, (5.0 + 2.0) / 2, 300, (200.0 + 10.0) / 2}},
      {"maxima all negative stay negative",
       {{10, 0, 0, -1, 0, -50, -30}, {10, 0, 0, -2, 0, -80, -40}},
       {2, 20, 20, 0, 0, -1, 0, 0, -30, (-40.0 + -60.0) / 2}},
  };
  for (const Case& c : cases) {
    std::vector<RoutePtr> routes;
    for (const Header& h : c.trips) routes.push_back(trip(h));
    const RoutesStatistics s = StatisticsCalculator::calculate(routes);
    const RoutesStatistics& e = c.expected;
    // Comparing field by field names the figure that differs, and EXPECT_DOUBLE_EQ tolerates
    // last-digit rounding in the divisions.
    EXPECT_EQ(s.tripsCount, e.tripsCount) << c.what;
    EXPECT_DOUBLE_EQ(s.totalTime, e.totalTime) << c.what;
    EXPECT_DOUBLE_EQ(s.travelTime, e.travelTime) << c.what;
    EXPECT_DOUBLE_EQ(s.stoppedTime, e.stoppedTime) << c.what;
    EXPECT_DOUBLE_EQ(s.distance, e.distance) << c.what;
    EXPECT_DOUBLE_EQ(s.maxSpeed, e.maxSpeed) << c.what;
    EXPECT_DOUBLE_EQ(s.avgSpeedTravel, e.avgSpeedTravel) << c.what;
    EXPECT_DOUBLE_EQ(s.avgSpeedTotal, e.avgSpeedTotal) << c.what;
    EXPECT_DOUBLE_EQ(s.maxAltitude, e.maxAltitude) << c.what;
    EXPECT_DOUBLE_EQ(s.avgAltitude, e.avgAltitude) << c.what;
  }
}

TEST(StatisticsCalculatorTest, Totals) {
  EXPECT_EQ(StatisticsCalculator::totals({}), (RoutesTotals{0, 0}));
  const std::vector<RoutePtr> routes{trip({600, 100, 3000, 0, 0, 0, 0}),
                                     trip({200, 50, 400.5, 0, 0, 0, 0})};
  // The time total includes stops: 600 + 200 = 800, although 150 of those seconds were spent
  // standing.
  EXPECT_EQ(StatisticsCalculator::totals(routes), (RoutesTotals{800, 3400.5}));
}

}  // namespace
}  // namespace trellium
