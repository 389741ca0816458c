/*
 * Compares the fast reach test, withinPlausibleReach, with a plain version that solves the
 * geodesic for every pair, then runs the filter on a short track. Pairs are made by walking a
 * chosen share of the allowed distance from a start, so it is known beforehand which side of the
 * limit they lie on. Hand-picked cases cover the poles, the antimeridian and odd time gaps, and
 * random pairs cover the rest of the globe. The two versions must agree on each pair, as a
 * shortcut may save work but not change an answer.
 */
#include "platform/location/implausible_jump_filter.hpp"

#include <gtest/gtest.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include "platform/location/replay_track.hpp"

namespace platform {
namespace {

// A fixed instant keeps the runs repeatable; only differences from it matter.
const Date kJumpTestStart = Date::fromUnixTime(1'700'000'000);

Location jumpTestFix(double latitude, double longitude, double secondsAfterStart = 0) {
  Location fix;
  fix.timestamp = kJumpTestStart.addingTimeInterval(secondsAfterStart);
  fix.coordinate = {latitude, longitude};
  fix.horizontalAccuracy = 5;
  return fix;
}

// The rule as written, with the full geodesic inverse for every pair.
bool exactlyWithinReach(const Location& from, const Location& to) {
  double meters = 0;
  GeographicLib::Geodesic::WGS84().Inverse(from.coordinate.latitude, from.coordinate.longitude,
                                           to.coordinate.latitude, to.coordinate.longitude, meters);
  // Gaps under a second count as one, and the sign is ignored. The order of the arguments matters
  // for an undefined time: std::max returns its first argument when the comparison fails, so NaN
  // stays NaN and the answer below is false.
  const double seconds = std::max(std::fabs(to.timestamp.timeIntervalSince(from.timestamp)), 1.0);
  // The limit itself is within reach. A distance of NaN fails the comparison and so counts as out
  // of reach.
  return meters <= kMaxPlausibleSpeed * seconds;
}

// The fix `meters` along the geodesic from `from` at `azimuth`, `seconds` later.
Location jumpTestFixAlong(const Location& from, double azimuth, double meters, double seconds) {
  // Direct is the counterpart of the Inverse used above, so measuring the pair gives back the
  // distance asked for, up to rounding.
  double latitude = 0;
  double longitude = 0;
  GeographicLib::Geodesic::WGS84().Direct(from.coordinate.latitude, from.coordinate.longitude,
                                          azimuth, meters, latitude, longitude);
  Location to = jumpTestFix(latitude, longitude);
  // Set relative to the start fix, which need not lie at kJumpTestStart; a negative gap puts the
  // new fix earlier.
  to.timestamp = from.timestamp.addingTimeInterval(seconds);
  return to;
}

TEST(ImplausibleJumpFilterTest, ReachNearTheLimitIsDecidedAsTheGeodesicDecidesIt) {
  struct Case {
    const char* what;
    double latitude, longitude, azimuth;
    double ofLimit;  // distance as a share of kMaxPlausibleSpeed * max(seconds, 1)
    double seconds;
    bool reaches;
  };
  // Meridians at the equator are where the sphere overstates the ellipsoid most, parallels near
  // the poles where it understates it most; 0.98 and 1.02 lie where the cheap bound decides.
  const std::vector<Case> cases = {
      {"just inside, north at the equator", 0, 10, 0, 1 - 1e-6, 1, true},
      {"just outside, north at the equator", 0, 10, 0, 1 + 1e-6, 1, false},
      {"just inside, east at the equator", 0, 10, 90, 1 - 1e-6, 1, true},
      {"just outside, east at the equator", 0, 10, 90, 1 + 1e-6, 1, false},
      {"just inside, east near the north pole", 89.9999, 0, 90, 1 - 1e-6, 1, true},
      {"just outside, east near the north pole", 89.9999, 0, 90, 1 + 1e-6, 1, false},
      {"across the north pole, inside", 89.999, 0, 0, 1 - 1e-6, 10, true},
      {"across the south pole, outside", -89.999, 30, 180, 1 + 1e-6, 10, false},
      {"across the antimeridian, inside", 52, 179.999, 90, 1 - 1e-6, 3, true},
      {"across the antimeridian, outside", -33, -179.999, 270, 1 + 1e-6, 3, false},
      {"bound decides inside, meridian", 0, 0, 0, 0.98, 1, true},
      {"bound decides outside, meridian", 0, 0, 180, 1.02, 1, false},
      {"bound decides inside, polar parallel", 89.99, 45, 90, 0.98, 1, true},
      {"bound decides outside, polar parallel", 89.99, 45, 270, 1.02, 1, false},
      {"a tenth of a second counts as one", 48, 11, 45, 1 - 1e-6, 0.1, true},
      {"no time at all counts as one", 48, 11, 45, 1 + 1e-6, 0, false},
      {"time running backwards counts by its size", 48, 11, 200, 1 - 1e-6, -4, true},
      {"zero distance", 48, 11, 0, 0, 0, true},
  };
  for (const Case& c : cases) {
    const Location from = jumpTestFix(c.latitude, c.longitude);
    // Uses the same one-second minimum as the rule, so a gap of 0.1 s or 0 s still allows a full
    // second's distance and -4 s allows four.
    const double limit = kMaxPlausibleSpeed * std::max(std::fabs(c.seconds), 1.0);
    const Location to = jumpTestFixAlong(from, c.azimuth, c.ofLimit * limit, c.seconds);
    // Checks the expectation against the geodesic first, so a mistake in the table is not blamed
    // on the function under test.
    EXPECT_EQ(exactlyWithinReach(from, to), c.reaches) << c.what << " (the table itself)";
    EXPECT_EQ(withinPlausibleReach(from, to), c.reaches) << c.what;
  }
}

TEST(ImplausibleJumpFilterTest, PositionsBeyondTheRangesAreLeftToTheExactRule) {
  const Location from = jumpTestFix(10, 20);
  // Longitude 380 names the same meridian as 20, so the geodesic finds no distance at all, while a
  // comparison of the raw numbers would see 360 degrees. The undefined values have no distance to
  // compare.
  for (const Location& to : {jumpTestFix(90.5, 20, 1), jumpTestFix(NAN, 20, 1),
                             jumpTestFix(10, 380, 1), jumpTestFix(10, INFINITY, 1)}) {
    EXPECT_EQ(withinPlausibleReach(from, to), exactlyWithinReach(from, to))
        << to.coordinate.latitude << ", " << to.coordinate.longitude;
  }
  Location undated = jumpTestFix(10, 20);
  // The positions are equal, so only the undefined time can decide the answer.
  undated.timestamp = Date::fromUnixTime(NAN);
  EXPECT_EQ(withinPlausibleReach(from, undated), exactlyWithinReach(from, undated));
}

TEST(ImplausibleJumpFilterTest, RandomPairsAreDecidedAsTheGeodesicDecidesThem) {
  // The fixed seed repeats the same sequence, so a failing pair can be reproduced.
  std::mt19937_64 random(20240613);
  // Drawing the sine of the latitude spreads the points evenly over the surface; drawing the
  // latitude itself would crowd them near the poles.
  std::uniform_real_distribution<double> sinLatitude(-1, 1);
  std::uniform_real_distribution<double> longitude(-180, 180);
  std::uniform_real_distribution<double> azimuth(-180, 180);
  std::uniform_real_distribution<double> nearLimit(0.97, 1.03);
  std::uniform_real_distribution<double> anyShare(0, 3);
  // Starts at -2 so that reversed and zero gaps occur too.
  std::uniform_int_distribution<int> seconds(-2, 120);
  for (int i = 0; i < 100'000; ++i) {
    const Location from =
        jumpTestFix(std::asin(sinLatitude(random)) * 180 / std::numbers::pi, longitude(random));
    const double time = seconds(random);
    const double limit = kMaxPlausibleSpeed * std::max(std::fabs(time), 1.0);
    // Even rounds stay within 3 percent of the limit, where a shortcut is most likely to err; odd
    // rounds range from no distance to three times the limit.
    const double share = i % 2 == 0 ? nearLimit(random) : anyShare(random);
    const Location to = jumpTestFixAlong(from, azimuth(random), share * limit, time);
    // ASSERT stops at the first disagreement, which keeps a systematic error from printing
    // thousands of messages.
    ASSERT_EQ(withinPlausibleReach(from, to), exactlyWithinReach(from, to))
        << "from " << from.coordinate.latitude << ", " << from.coordinate.longitude << " to "
        << to.coordinate.latitude << ", " << to.coordinate.longitude << " in " << time << " s";
  }
  // Pairs anywhere on the globe, antipodes included, over long gaps.
  std::uniform_int_distribution<int> hours(0, 20);
  for (int i = 0; i < 20'000; ++i) {
    const Location from =
        jumpTestFix(std::asin(sinLatitude(random)) * 180 / std::numbers::pi, longitude(random));
    const Location to = jumpTestFix(std::asin(sinLatitude(random)) * 180 / std::numbers::pi,
                                    longitude(random), hours(random) * 3600.0);
    ASSERT_EQ(withinPlausibleReach(from, to), exactlyWithinReach(from, to))
        << "from " << from.coordinate.latitude << ", " << from.coordinate.longitude << " to "
        << to.coordinate.latitude << ", " << to.coordinate.longitude;
  }
}

TEST(ImplausibleJumpFilterTest, DropsAStrayFixAndKeepsAConfirmedMove) {
  std::vector<Location> kept;
  // The filter hands each accepted fix to this callback, which refers to the vector declared
  // before it.
  ImplausibleJumpFilter filter([&kept](const Location& fix) { kept.push_back(fix); });
  filter.add(jumpTestFix(48.0, 11.0, 0));
  filter.add(jumpTestFix(48.0001, 11.0, 1));
  filter.add(jumpTestFix(49.0, 11.0, 2));  // 111 km in a second, and back
  // Two seconds after the last good fix and about 11 m from it, so this one fits the old track and
  // leaves the fix at 49 degrees unconfirmed.
  filter.add(jumpTestFix(48.0002, 11.0, 3));
  filter.add(jumpTestFix(48.0003, 11.0, 4));
  // Ends the track before the checks, since a fix can still be waiting for a successor to confirm
  // it.
  filter.finish();
  ASSERT_EQ(kept.size(), 4u);
  EXPECT_EQ(filter.dropped(), 1u);
  // The third fix kept is the one after the stray, so the stray was removed and not its neighbour.
  EXPECT_EQ(kept[2].coordinate.latitude, 48.0002);
}

}  // namespace
}  // namespace platform
