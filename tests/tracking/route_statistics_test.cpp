#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/maps/map_point.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route_additional_info.hpp"

namespace trellium {
namespace {

// Every counted step is 100 m; like the real calculator it gives 0 after a pause point, so
// the expected distances below read as "number of counted steps x 100".
class HundredMetreSteps final : public ILocationPointCalculator {
 public:
  double distance(const LocationPoint& current, const LocationPoint& previous) const override {
    ++calls;
    // Looks at the previous point alone. Steps that end on a pause or stopping point are for the
    // statistics to leave out, so a sum that included them would show up as an extra 100.
    return previous.pointType().isPause() ? 0 : 100;
  }
  double bearing(const LocationPoint&, const LocationPoint&) const override { return 0; }
  // Mutable because distance() is const; it lets a test show that no step was measured at all.
  mutable int calls = 0;
};

// Speed comes last and defaults to 0, so the distance and climb cases can leave it out.
struct PointSketch {
  PointType type;
  double altitude;   // metres
  double speed = 0;  // m/s
};

std::vector<LocationPointPtr> makePoints(const std::vector<PointSketch>& sketches) {
  std::vector<LocationPointPtr> points;
  double t = 0;
  for (const PointSketch& s : sketches) {
    // The index serves as the time in seconds and moves each point 0.0001 degrees, about 11 m,
    // north along one meridian. Neighbouring points therefore differ in position, and the last one
    // is the northernmost.
    points.push_back(std::make_shared<LocationPoint>(s.type, t, 5, 5, s.speed, s.altitude,
                                                     platform::Coordinate2D{45 + t / 1e4, 7}, 0));
    t += 1;
  }
  return points;
}

// The full computation and a chain of appends from the empty list, over the same points.
RouteAdditionalInfo appendedOneByOne(const std::vector<LocationPointPtr>& points,
                                     const ILocationPointCalculator& calculator) {
  std::vector<LocationPointPtr> before;
  RouteAdditionalInfo info(before, calculator);
  for (const LocationPointPtr& point : points) {
    // The list must not contain the new point yet, because its last entry is taken as the
    // predecessor. Pushing first would measure the point against itself and lose the step.
    info = info.appending(*point, before, calculator);
    before.push_back(point);
  }
  return info;
}

// Compares exactly, so both ways have to do their arithmetic in the same order; a sum gathered
// differently could differ in the last bit. A NaN would fail even if both sides held it, since NaN
// is not equal to itself.
void expectSameStatistics(const RouteAdditionalInfo& a, const RouteAdditionalInfo& b,
                          const std::string& label) {
  // Bit for bit, ascent and descent included (operator== leaves those two out).
  EXPECT_EQ(a.distance, b.distance) << label;
  EXPECT_EQ(a.minX, b.minX) << label;
  EXPECT_EQ(a.maxX, b.maxX) << label;
  EXPECT_EQ(a.minY, b.minY) << label;
  EXPECT_EQ(a.maxY, b.maxY) << label;
  EXPECT_EQ(a.minSpeed, b.minSpeed) << label;
  EXPECT_EQ(a.maxSpeed, b.maxSpeed) << label;
  EXPECT_EQ(a.averageSpeedMoving, b.averageSpeedMoving) << label;
  EXPECT_EQ(a.minElevation, b.minElevation) << label;
  EXPECT_EQ(a.maxElevation, b.maxElevation) << label;
  EXPECT_EQ(a.totalAscent, b.totalAscent) << label;
  EXPECT_EQ(a.totalDescent, b.totalDescent) << label;
}

const PointType M = PointType::moving();
const PointType S = PointType::stopping();
const PointType P0 = PointType::startPause();
const PointType P1 = PointType::endPause();

TEST(RouteAdditionalInfoTest, DistanceAscentAndDescentRules) {
  struct Case {
    const char* what;
    std::vector<PointSketch> points;
    double distance;
    double ascent;
    double descent;
  };
  // Traced for the case after a pause end: the steps to the pause points at 20 and 30 are left
  // out. From 30 to 50 the climb of 20 counts, but the calculator gives no distance after a pause
  // point. From 50 to 40 adds 100 m and a descent of 10.
  const Case cases[] = {
      {"no points", {}, 0, 0, 0},
      {"one point", {{M, 10}}, 0, 0, 0},
      {"moving steps climb and descend", {{M, 10}, {M, 15}, {M, 12}}, 200, 5, 3},
      {"equal altitudes add nothing", {{M, 10}, {M, 10}}, 100, 0, 0},
      {"stopping points add no step", {{M, 10}, {S, 30}, {S, 40}}, 0, 0, 0},
      {"a moving point after a stopping one counts", {{M, 10}, {S, 30}, {M, 25}}, 100, 0, 5},
      {"nothing right after a pause start", {{M, 10}, {P0, 20}, {M, 50}}, 0, 0, 0},
      {"after a pause end: no distance, but the climb counts",
       {{M, 10}, {P0, 20}, {P1, 30}, {M, 50}, {M, 40}},
       100,
       20,
       10},
      {"pause points themselves add nothing", {{M, 10}, {P0, 20}, {P1, 5}}, 0, 0, 0},
      {"the first point has no predecessor", {{M, 10}, {M, 11}, {M, 9}, {M, 9}}, 300, 1, 2},
  };
  for (const Case& c : cases) {
    const std::vector<LocationPointPtr> points = makePoints(c.points);
    HundredMetreSteps calculator;
    const RouteAdditionalInfo full(points, calculator);
    EXPECT_EQ(full.distance, c.distance) << c.what;
    EXPECT_EQ(full.totalAscent, c.ascent) << c.what;
    EXPECT_EQ(full.totalDescent, c.descent) << c.what;
    // The same rules have to hold when the points arrive singly, so every case runs through both
    // ways.
    expectSameStatistics(appendedOneByOne(points, calculator), full, c.what);
  }
}

TEST(RouteAdditionalInfoTest, ExtremesCountEveryKindOfPoint) {
  const std::vector<LocationPointPtr> points = makePoints({
      {P0, -5, 1},  // a pause point still sets the lowest speed and altitude
      {S, 50, 9},   // a stopping point sets the highest
      {M, 10, 3},
      {P1, 20, 4},
      {M, 12, 5},
  });
  HundredMetreSteps calculator;
  const RouteAdditionalInfo info(points, calculator);
  EXPECT_EQ(info.minSpeed, 1);
  EXPECT_EQ(info.maxSpeed, 9);
  EXPECT_EQ(info.minElevation, -5);
  EXPECT_EQ(info.maxElevation, 50);
  // Halfway between the extremes, (-5 + 50) / 2 = 22.5, and not the mean of the five altitudes,
  // which would be 87 / 5 = 17.4.
  EXPECT_EQ(info.averageElevation(), 22.5);
  EXPECT_EQ(info.averageSpeedMoving, 4);  // moving points only: (3 + 5) / 2
  const platform::MapPoint first = platform::mapPointForCoordinate(points.front()->coordinate());
  const platform::MapPoint last = platform::mapPointForCoordinate(points.back()->coordinate());
  // The points go north along one meridian: y shrinks, x stays.
  EXPECT_EQ(info.minX, first.x);
  EXPECT_EQ(info.maxX, first.x);
  EXPECT_EQ(info.minY, last.y);
  EXPECT_EQ(info.maxY, first.y);
}

TEST(RouteAdditionalInfoTest, OnePointIsItsOwnMinimumAndMaximum) {
  struct Case {
    PointType type;
    double expectedAverage;
  };
  // A lone stopping point still sets the speed extremes but leaves the moving mean at 0, because
  // there is no moving point to divide by.
  for (const Case& c : {Case{M, 7}, Case{S, 0}}) {
    const std::vector<LocationPointPtr> points = makePoints({{c.type, 120, 7}});
    HundredMetreSteps calculator;
    const RouteAdditionalInfo info(points, calculator);
    EXPECT_EQ(info.minSpeed, 7);
    EXPECT_EQ(info.maxSpeed, 7);
    EXPECT_EQ(info.minElevation, 120);
    EXPECT_EQ(info.maxElevation, 120);
    EXPECT_EQ(info.averageSpeedMoving, c.expectedAverage) << c.type.description();
    // A single point has no predecessor, so the calculator must not be asked for a step.
    EXPECT_EQ(calculator.calls, 0);
  }
}

TEST(RouteAdditionalInfoTest, EmptyListKeepsTheStartingValues) {
  HundredMetreSteps calculator;
  const RouteAdditionalInfo info(std::vector<LocationPointPtr>{}, calculator);
  const double largest = 1.7976931348623157e308;
  // Minima start at the largest double, so that any finite value replaces them, and maxima start
  // at 0. Callers that build a box or a range from an empty list have to expect a minimum above
  // the maximum.
  EXPECT_EQ(info, RouteAdditionalInfo(0, largest, 0, largest, 0, largest, 0, 0, largest, 0, 0, 0));
  // Compared separately because equality does not look at ascent and descent.
  EXPECT_EQ(info.totalAscent, 0);
  EXPECT_EQ(info.totalDescent, 0);
}

TEST(RouteAdditionalInfoTest, AllNegativeAltitudesGiveANegativeMaximum) {
  const std::vector<LocationPointPtr> points =
      makePoints({{M, -10}, {S, -3}, {M, -7}, {P0, -12}, {P1, -4}});
  LocationPointCalculator calculator;
  const RouteAdditionalInfo full(points, calculator);
  // The maximum comes from the stopping point at -3 and the minimum from the pause start at -12. A
  // maximum merely compared with its starting 0 would stay at 0, so the first point has to set it
  // outright.
  EXPECT_EQ(full.maxElevation, -3);
  EXPECT_EQ(full.minElevation, -12);
  EXPECT_EQ(appendedOneByOne(points, calculator).maxElevation, -3);

  // A recording starts from twelve zeros and receives its points one by one: the first point
  // still sets the maximum.
  RouteAdditionalInfo recorded;
  std::vector<LocationPointPtr> before;
  for (const LocationPointPtr& point : points) {
    recorded = recorded.appending(*point, before, calculator);
    before.push_back(point);
  }
  // This covers the minima too: with twelve zeros to start from, a plain comparison would leave
  // minX and minY at 0, below the map positions of these points.
  expectSameStatistics(recorded, full, "from zeros");
}

TEST(RouteAdditionalInfoTest, NeverHoldsAValueThatIsNotFinite) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Row {
    const char* what;
    std::vector<PointSketch> points;
    double maxSpeed, averageSpeed, minElevation, maxElevation;
  };
  // In the first row the sum 3e308 is beyond the largest double, about 1.8e308, yet the mean has
  // to be 1e308. In the second the altitudes differ by 2e308. In the third the values that are not
  // finite are left out: speeds 3 and 5 give a mean of 4, and 10 is the one usable altitude.
  const Row rows[] = {
      {"speeds whose sum overflows",
       {{M, 0, 1e308}, {M, 0, 1e308}, {M, 0, 1e308}},
       1e308,
       1e308,
       0,
       0},
      {"altitudes whose difference overflows",
       {{M, 1e308, 2}, {M, -1e308, 4}, {M, 1e308, 6}},
       6,
       4,
       -1e308,
       1e308},
      {"infinite and NaN values",
       {{M, inf, nan}, {M, 10, 3}, {M, -inf, inf}, {M, nan, 5}},
       5,
       4,
       10,
       10},
  };
  LocationPointCalculator calculator;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<LocationPointPtr> points = makePoints(row.points);
    const RouteAdditionalInfo full(points, calculator);
    for (double value : {full.distance, full.minX, full.maxX, full.minY, full.maxY, full.minSpeed,
                         full.maxSpeed, full.averageSpeedMoving, full.minElevation,
                         full.maxElevation, full.totalAscent, full.totalDescent}) {
      // Ascent and descent are held to being finite here and not to a number, as the true climb in
      // the second row does not fit a double.
      EXPECT_TRUE(std::isfinite(value)) << full.debugDescription();
    }
    EXPECT_EQ(full.maxSpeed, row.maxSpeed);
    EXPECT_EQ(full.averageSpeedMoving, row.averageSpeed);
    EXPECT_EQ(full.minElevation, row.minElevation);
    EXPECT_EQ(full.maxElevation, row.maxElevation);
    // The step-by-step way has to get past the same overflows, although it never sees the whole
    // list of speeds at once.
    expectSameStatistics(appendedOneByOne(points, calculator), full, "appended");
  }
}

TEST(RouteAdditionalInfoTest, AppendingOneByOneGivesTheFullComputation) {
  // Random tracks mixing every kind of point, with altitudes on both sides of sea level and
  // the real distance function; compared after every single append.
  std::mt19937 random(20261214);
  // A step is at most 0.0005 degrees in each direction, up to about 55 m of latitude, so the
  // tracks wander through short, realistic distances.
  std::uniform_real_distribution<double> step(-0.0005, 0.0005);
  std::uniform_real_distribution<double> altitude(-40, 900);
  std::uniform_real_distribution<double> speed(0, 40);
  // The weights go by position with kinds below: 70 % moving, 20 % stopping and 5 % for each pause
  // kind. Reordering one list means reordering the other. Pause points come independently, so
  // unpaired starts and ends occur as well.
  std::discrete_distribution<int> kind({70, 20, 5, 5});
  const PointType kinds[] = {M, S, P0, P1};
  LocationPointCalculator calculator;
  for (int track = 0; track < 5; ++track) {
    std::vector<LocationPointPtr> points;
    // The tracks start at -60, -30, 0, 30 and 60 degrees, which covers both hemispheres and the
    // equator.
    double latitude = -60 + 30 * track;
    double longitude = 100;
    for (int i = 0; i < 400; ++i) {
      latitude += step(random);
      longitude += step(random);
      // The order in which the arguments draw their random numbers is up to the compiler, as are
      // the distributions' results. The same seed can thus give another track elsewhere; the check
      // holds for any track, since both ways use the same points.
      points.push_back(std::make_shared<LocationPoint>(
          kinds[kind(random)], i, 5, 5, speed(random), altitude(random),
          platform::Coordinate2D{latitude, longitude}, 0));
    }
    std::vector<LocationPointPtr> before;
    RouteAdditionalInfo incremental(before, calculator);
    for (const LocationPointPtr& point : points) {
      incremental = incremental.appending(*point, before, calculator);
      before.push_back(point);
      // Recomputes the whole list after each append, 1 + 2 + ... + 400 = 80,200 points per track,
      // so a much longer track would slow the test sharply.
      expectSameStatistics(
          incremental, RouteAdditionalInfo(before, calculator),
          "track " + std::to_string(track) + " point " + std::to_string(before.size()));
      // Stops at the first difference, because later appends build on the wrong value and would
      // repeat the failure.
      if (HasFailure()) return;
    }
  }
}

TEST(RouteAdditionalInfoTest, AppendMeasuresFromTheLastPointAsItIsNow) {
  // Points are shared and may be edited after they are appended; the next step starts from
  // the last point's current coordinate, not from the one it had when it was added.
  LocationPointCalculator calculator;
  const auto a =
      std::make_shared<LocationPoint>(M, 0, 5, 5, 1, 0, platform::Coordinate2D{10, 20}, 0);
  const auto b =
      std::make_shared<LocationPoint>(M, 1, 5, 5, 1, 0, platform::Coordinate2D{10.001, 20}, 0);
  const auto c =
      std::make_shared<LocationPoint>(M, 2, 5, 5, 1, 0, platform::Coordinate2D{10.003, 20}, 0);
  // Taken before b is moved, since this is the length the first append saw.
  const double firstStep = calculator.distance(*b, *a);
  std::vector<LocationPointPtr> before{a};
  RouteAdditionalInfo info =
      RouteAdditionalInfo(before, calculator).appending(*b, before, calculator);
  before.push_back(b);
  // The list holds the same object as b, so the next append sees the new coordinate through it.
  b->setCoordinate({10.002, 20});
  info = info.appending(*c, before, calculator);
  EXPECT_DOUBLE_EQ(info.distance, firstStep + calculator.distance(*c, *b));
  // The second step runs from 10.002 to 10.003. Measured from b's old place it would be about 222
  // m, and recomputing both steps would give 222 + 111, so either mistake ends near 333 instead of
  // 222.
  EXPECT_NEAR(info.distance, 111.0 + 111.0, 1.0);  // 0.001 deg, then 0.001 deg from the moved point
}

TEST(RouteAdditionalInfoTest, AppendingToStoredStatisticsUsesTheStoredMean) {
  // Statistics rebuilt from a stored header carry only the twelve numbers; the first append
  // counts the moving points of the list once and carries the stored mean on.
  const std::vector<LocationPointPtr> points = makePoints({{M, 0, 10}, {S, 0, 0}, {M, 0, 20}});
  HundredMetreSteps calculator;
  const RouteAdditionalInfo full(points, calculator);
  // Rebuilt from plain numbers, so nothing says how many points the mean of 15 stands for. The
  // list has to supply that: two moving points, with the stopping one not counted. Ascent and
  // descent are passed as 0.
  const RouteAdditionalInfo stored(full.distance, full.minX, full.maxX, full.minY, full.maxY,
                                   full.minSpeed, full.maxSpeed, full.averageSpeedMoving,
                                   full.minElevation, full.maxElevation, 0, 0);
  const LocationPoint next(M, 3, 5, 5, 30, 0, {45.0004, 7}, 0);
  const RouteAdditionalInfo appended = stored.appending(next, points, calculator);
  EXPECT_DOUBLE_EQ(appended.averageSpeedMoving, 20);  // (15 x 2 + 30) / 3
  // The list's last point is a moving one, so the new step counts its full 100 m.
  EXPECT_EQ(appended.distance, full.distance + 100);
  EXPECT_EQ(appended.maxSpeed, 30);
}

TEST(RouteAdditionalInfoTest, EqualityLeavesOutAscentAndDescent) {
  const RouteAdditionalInfo base(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12);
  struct Case {
    // A member pointer lets one loop change a single field at a time. A field added to the
    // statistics needs a row of its own here, or nothing checks whether equality looks at it.
    double RouteAdditionalInfo::*field;
    const char* name;
    bool stillEqual;
  };
  const Case cases[] = {
      {&RouteAdditionalInfo::distance, "distance", false},
      {&RouteAdditionalInfo::minX, "minX", false},
      {&RouteAdditionalInfo::maxX, "maxX", false},
      {&RouteAdditionalInfo::minY, "minY", false},
      {&RouteAdditionalInfo::maxY, "maxY", false},
      {&RouteAdditionalInfo::minSpeed, "minSpeed", false},
      {&RouteAdditionalInfo::maxSpeed, "maxSpeed", false},
      {&RouteAdditionalInfo::averageSpeedMoving, "averageSpeedMoving", false},
      {&RouteAdditionalInfo::minElevation, "minElevation", false},
      {&RouteAdditionalInfo::maxElevation, "maxElevation", false},
      {&RouteAdditionalInfo::totalAscent, "totalAscent", true},    // a stored header has none
      {&RouteAdditionalInfo::totalDescent, "totalDescent", true},  // likewise
  };
  for (const Case& c : cases) {
    // Starts from a fresh copy, so that one changed field cannot hide the result of the next.
    RouteAdditionalInfo changed = base;
    changed.*c.field += 0.5;
    EXPECT_EQ(changed == base, c.stillEqual) << c.name;
  }
}

TEST(RouteAdditionalInfoTest, DebugDescription) {
  const RouteAdditionalInfo info(1, 2, 3, 4, 5, 6, 7, 8.5, -9, 10, 11, 12);
  // Whole numbers appear without a decimal point, 8.5 and -9 keep their fraction and sign, and
  // there is no line break after the last field.
  EXPECT_EQ(info.debugDescription(),
            "distance: 1\nminX: 2\nmaxX: 3\nminY: 4\nmaxY: 5\nminSpeed: 6\nmaxSpeed: 7\n"
            "averageSpeedMoving: 8.5\nminElevation: -9\nmaxElevation: 10\ntotalAscent: 11\n"
            "totalDescent: 12");
}

}  // namespace
}  // namespace trellium
