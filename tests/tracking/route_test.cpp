/*
 * Exercises the identifier and default name a Route derives from its creation time, and the point
 * list and statistics it keeps as points arrive. The builders inject a formatter with a fixed
 * locale and zone, so the expected names do not depend on the machine. Points enter by setPoints,
 * which starts the statistics over, or by append, which carries them on, and both paths have to
 * end in the same figures.
 */
#include "tracking/route.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/foundation/locale.hpp"
#include "platform/foundation/time_zone.hpp"
#include "tracking/extended_route.hpp"

namespace trellium {
namespace {

platform::DateFormatter nameFormatter(const char* timeZone = "UTC") {
  return platform::DateFormatter(std::string(Route::kDefaultNamePattern), platform::Locale("en_US"),
                                 platform::TimeZone(timeZone));
}

std::shared_ptr<Route> emptyRoute(double creationTime, const char* timeZone = "UTC") {
  return std::make_shared<Route>(std::make_shared<LocationPointCalculator>(), RouteAdditionalInfo(),
                                 std::make_shared<RouteTimeInfo>(), std::vector<LocationPointPtr>{},
                                 creationTime, nameFormatter(timeZone));
}

// The longitude is fixed at 2.35, so the distance between two points follows from latitude alone:
// 0.001 degree is about 111 metres.
LocationPointPtr point(PointType type, double latitude, double altitude, double speed) {
  return std::make_shared<LocationPoint>(type, 0, 3, 3, speed, altitude,
                                         platform::Coordinate2D{latitude, 2.35}, 0);
}

TEST(RouteTest, IdentifierTruncatesTheCreationTime) {
  struct Case {
    double creationTime;
    std::uint64_t expected;
  };
  // Converting a NaN or out-of-range double to an integer is undefined in C++, so the last rows
  // need a range check before the cast: 1e30 lies far above the largest 64-bit value, about
  // 1.8e19.
  const Case cases[] = {
      {1.9, 1},  // toward zero, not to the nearest
      {0, 0},
      {-0.5, 0},  // still truncates to 0
      {787'000'000.75, 787'000'000},
      {-1, 0},  // a corrupt stored time: no identifier below 0
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {1e30, std::numeric_limits<std::uint64_t>::max()},  // saturates instead of overflowing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Route::routeIdentifier(c.creationTime), c.expected) << c.creationTime;
  }
  EXPECT_EQ(emptyRoute(1.9)->routeID(), 1u);
}

TEST(RouteTest, ANewTripTakesTheFirstFreeSecond) {
  struct Case {
    const char* why;
    double now;
    std::vector<std::uint64_t> taken;
    double expected;
  };
  // The fraction survives only when the moment's own second is free. Otherwise the search moves on
  // in whole seconds: 500.75 truncates to 500, which is taken, as are 501 and 502, so the result
  // is 503 and not 503.75.
  const Case cases[] = {
      {"a free second keeps the moment itself", 500.25, {499, 501}, 500.25},
      {"nothing taken", 500.25, {}, 500.25},
      {"its second taken: the next whole second", 500.25, {500}, 501},
      {"the next seconds taken too", 500.75, {500, 501, 502}, 503},
      {"a gap is used", 500.5, {500, 502}, 501},
      {"a whole second taken", 500, {500}, 501},
  };
  for (const Case& c : cases) {
    const double creationTime = Route::firstFreeCreationTime(c.now, [&](std::uint64_t id) {
      return std::find(c.taken.begin(), c.taken.end(), id) != c.taken.end();
    });
    EXPECT_EQ(creationTime, c.expected) << c.why;
    // The identifier is still the creation second, and a free one.
    const std::uint64_t id = Route::routeIdentifier(creationTime);
    EXPECT_EQ(std::find(c.taken.begin(), c.taken.end(), id), c.taken.end()) << c.why;
    EXPECT_EQ(emptyRoute(creationTime)->routeID(), id) << c.why;
  }
}

TEST(RouteTest, DefaultNameIsTheCreationTimeInTheDeviceZone) {
  struct Case {
    double creationTime;
    const char* timeZone;
    const char* expected;
  };
  // The third time is 46,800 + 300 + 9.9 seconds, which is 13:05:09.9 and shows as 01:05:09 PM.
  const Case cases[] = {
      {0, "UTC", "Jan 01, 2001 12:00:00 AM"},            // the reference date
      {0, "Europe/Berlin", "Jan 01, 2001 01:00:00 AM"},  // the zone moves the clock
      {13.0 * 3600 + 5 * 60 + 9.9, "UTC",
       "Jan 01, 2001 01:05:09 PM"},  // 12-hour clock, seconds cut
  };
  for (const Case& c : cases) {
    const auto route = emptyRoute(c.creationTime, c.timeZone);
    EXPECT_EQ(route->defaultName(), c.expected);
    EXPECT_EQ(route->name(), c.expected);  // the name starts as the default name
  }
  const auto route = emptyRoute(0);
  route->setName("Commute");
  EXPECT_EQ(route->name(), "Commute");
  EXPECT_EQ(route->defaultName(), "Jan 01, 2001 12:00:00 AM");
}

TEST(RouteTest, SharedNameFormatterUsesThePattern) {
  EXPECT_EQ(Route::sharedNameFormatter().pattern(), "MMM dd, yyyy hh:mm:ss a");
  EXPECT_EQ(&Route::sharedNameFormatter(), &Route::sharedNameFormatter());
  // No formatter is passed, so the constructor falls back to the shared one. The expected text
  // comes from that formatter too, because the test does not fix its zone.
  const Route route(std::make_shared<LocationPointCalculator>(), RouteAdditionalInfo(),
                    std::make_shared<RouteTimeInfo>(), {}, 3600);
  EXPECT_EQ(route.defaultName(), Route::sharedNameFormatter().string(platform::Date{3600}));
}

TEST(RouteTest, ConstructorStoresWhatItIsGiven) {
  // A header rebuilt from the store: its statistics are kept even though they do not describe
  // the points, which arrive later through setPoints.
  const RouteAdditionalInfo stored(42, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
  // The arguments are suspended, total and stopped time, so travelledTime() below is 3 - 3 = 0
  // once allTime has grown from 2 to 3.
  auto time = std::make_shared<RouteTimeInfo>(1, 2, 3);
  const std::vector<LocationPointPtr> points{point(PointType::moving(), 48.0, 0, 1)};
  const Route route(std::make_shared<LocationPointCalculator>(), stored, time, points, 100,
                    nameFormatter());
  EXPECT_EQ(route.additionalInfo(), stored);
  // The twelve stored numbers all differ, so a mixed-up field shows, and a single point could not
  // yield an ascent of 10.
  EXPECT_EQ(route.additionalInfo().totalAscent, 10);
  EXPECT_EQ(route.locationPointsArray(), points);
  EXPECT_EQ(route.creationTime(), 100);
  // The time info is shared: the recorder's ticks show through the route.
  EXPECT_EQ(route.timeInfo(), time);
  time->allTime += 1;
  EXPECT_EQ(route.timeInfo()->allTime, 3);
  EXPECT_EQ(route.timeInfo()->travelledTime(), 0);
}

TEST(RouteTest, RecordingLikeTheRecorderMatchesARebuild) {
  // The recorder gives the first point through setPoints and every later one through append;
  // the store's rebuild gives all of them through setPoints.
  const std::vector<LocationPointPtr> points{
      point(PointType::moving(), 48.000, -2, 5),   point(PointType::moving(), 48.001, -1, 7),
      point(PointType::stopping(), 48.001, -1, 0), point(PointType::startPause(), 48.001, -1, 0),
      point(PointType::endPause(), 48.003, -4, 2), point(PointType::moving(), 48.004, -3, 9),
  };
  const auto recorded = emptyRoute(10);
  recorded->setPoints({points.front()});
  for (std::size_t i = 1; i < points.size(); ++i) recorded->append(points[i]);

  const auto rebuilt = emptyRoute(10);
  rebuilt->setPoints(points);
  EXPECT_EQ(recorded->locationPointsArray(), points);
  EXPECT_EQ(recorded->additionalInfo(), rebuilt->additionalInfo());
  EXPECT_EQ(recorded->additionalInfo().totalAscent, rebuilt->additionalInfo().totalAscent);
  EXPECT_EQ(recorded->additionalInfo().totalDescent, rebuilt->additionalInfo().totalDescent);
  // All altitudes are below zero, so a maximum that started from 0 instead of the first point
  // would stay at 0.
  EXPECT_EQ(recorded->additionalInfo().maxElevation, -1);
  EXPECT_EQ(recorded->additionalInfo().averageSpeedMoving, 7);   // (5 + 7 + 9) / 3
  // The last step, 48.003 to 48.004, is as long as the first but adds nothing, because it starts
  // at the endPause point.
  EXPECT_NEAR(recorded->additionalInfo().distance, 111.2, 0.1);  // one step; pauses break the rest
  EXPECT_EQ(recorded->additionalInfo().totalAscent, 2);          // -2 -> -1, then -4 -> -3
  // The drop from -1 to -4 lies between startPause and endPause, so it is not descent.
  EXPECT_EQ(recorded->additionalInfo().totalDescent, 0);
}

TEST(RouteTest, SetPointsReplacesThePointsAndTheirStatistics) {
  const auto route = emptyRoute(10);
  route->setPoints(
      {point(PointType::moving(), 48.0, 100, 5), point(PointType::moving(), 48.01, 200, 5)});
  // The first pair climbs 100 metres to a peak of 200. Anything left over from it would show
  // below, since the new single point has a maximum of 3 and no distance.
  route->setPoints({point(PointType::stopping(), 10.0, 3, 0)});
  ASSERT_EQ(route->locationPointsArray().size(), 1u);
  EXPECT_EQ(route->additionalInfo().distance, 0);
  EXPECT_EQ(route->additionalInfo().maxElevation, 3);
  EXPECT_EQ(route->additionalInfo().totalAscent, 0);
}

TEST(RouteTest, DebugDescription) {
  const auto route = emptyRoute(1.5);
  route->setPoints({point(PointType::moving(), 1, 2, 3), point(PointType::stopping(), 1, 2, 3)});
  const std::string text = route->debugDescription();
  // rfind with position 0 can match only at the very start, so a result of 0 means the text begins
  // with this block. Creation time 1.5 gives identifier 1 and clock second 01, both cut.
  EXPECT_EQ(text.rfind("routeID: 1\ncreationTime: 1.5\ndefaultName: Jan 01, 2001 12:00:01 AM\n"
                       "name: Jan 01, 2001 12:00:01 AM\n\ntimeInfo: suspendedTime: 0\nallTime: 0\n"
                       "stoppedTime: 0\ntravelledTime: 0\n\nadditionalInfo: distance: 0\n",
                       0),
            0u)
      << text;
  EXPECT_NE(text.find("totalDescent: 0\n\npoints: pointType: position(moving)\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("heading: 0\npointType: position(stopping)\n"), std::string::npos) << text;
}

TEST(RouteTest, ExtendedRouteCarriesTheStoredPointCount) {
  const auto route = emptyRoute(5);
  // The route has no points, so 1200 can come only from the argument.
  const ExtendedRoute extended(route, 1200);
  EXPECT_EQ(extended.model(), route);
  EXPECT_EQ(extended.pointsCount(), 1200);
}

// Each statement runs in a child process that has to die with a matching message on stderr, so the
// test program itself goes on.
TEST(RouteDeathTest, MissingCollaboratorsStopTheProgram) {
  EXPECT_DEATH(Route(nullptr, RouteAdditionalInfo(), std::make_shared<RouteTimeInfo>(), {}, 0,
                     nameFormatter()),
               "point calculator");
  EXPECT_DEATH(emptyRoute(0)->setTimeInfo(nullptr), "time info");
  EXPECT_DEATH(emptyRoute(0)->append(nullptr), "must not be null");
}

}  // namespace
}  // namespace trellium
