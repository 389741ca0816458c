/*
 * Checks where a trip's points come from: the route itself if it holds some, otherwise a lookup by
 * identifier whose result is kept for the next call. The fixture counts the lookups, so the tests
 * can tell a kept answer from a new read. An empty stored trip and a missing one must stay
 * distinct, as an empty list and no value.
 */
#include "app/services/export/stored_route_points.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "tracking/location_point_calculator.hpp"

namespace korvane {
namespace {

// Fixes lie one second apart from the creation time on. With zero points the result serves as the
// header of a stored trip.
trellium::RoutePtr trip(double creationTime, int points) {
  std::vector<trellium::LocationPointPtr> fixes;
  for (int i = 0; i < points; ++i) {
    fixes.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), creationTime + i, 3.0, 4.0, 5.0, 100.0,
        platform::Coordinate2D{50.0 + i * 1e-4, 8.0}, 0.0));
  }
  return std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(0, 0, 0), std::move(fixes), creationTime);
}

// A store of two trips with points and one stored without any; headers come without points.
class StoredRoutePointsTest : public ::testing::Test {
 protected:
  // Each key equals the creation time of its trip, which is how a header made with the same time
  // finds its stored route.
  std::map<std::uint64_t, trellium::RoutePtr> store = {
      {1000, trip(1000, 4)}, {2000, trip(2000, 2)}, {3000, trip(3000, 0)}};
  int reads = 0;
  StoredRoutePoints points{[this](std::uint64_t identifier) -> trellium::RoutePtr {
    ++reads;
    // Uses find because operator[] would insert a null entry for an unknown identifier.
    const auto found = store.find(identifier);
    return found == store.end() ? nullptr : found->second;
  }};
};

TEST_F(StoredRoutePointsTest, OwnPointsFirstThenOneStoreReadKept) {
  EXPECT_EQ(points.points(*trip(5000, 3))->size(), 3u);  // its own points: no read
  EXPECT_EQ(reads, 0);

  const auto header = trip(1000, 0);
  EXPECT_EQ(points.points(*header)->size(), 4u);
  EXPECT_EQ(points.points(*header)->size(), 4u);
  EXPECT_EQ(reads, 1);
  // Compares pointers: the kept route is the stored object itself, not a copy.
  EXPECT_EQ(points.fetchedRoute(), store[1000]);

  EXPECT_EQ(points.points(*trip(2000, 0))->size(), 2u);  // another trip is read again
  EXPECT_EQ(reads, 2);
}

TEST_F(StoredRoutePointsTest, AnEmptyStoredTripIsEmptyAMissingOneHasNoPoints) {
  // This trip is in the store but has no points, so the optional holds a value and the list inside
  // it is empty.
  const auto empty = points.points(*trip(3000, 0));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  EXPECT_EQ(points.points(*trip(4000, 0)), std::nullopt);  // deleted meanwhile
  // Through the exporter's reader too.
  EXPECT_EQ(points.reader()(*trip(4000, 0)), std::nullopt);
}

}  // namespace
}  // namespace korvane
