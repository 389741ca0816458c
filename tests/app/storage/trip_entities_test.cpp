/*
 * Writes points and trips to a loaded store and checks what comes back, including values that
 * change on the way or were never stored. Writes are queued, so each test calls drain() before it
 * reads. Points are read both as managed objects and straight from their rows, and the two reads
 * have to agree; trips are read through savedStorage. Rows with missing or unknown values are
 * inserted directly through the managed object context.
 */
#include <gtest/gtest.h>

#include "storage_test_support.hpp"

namespace korvane {
namespace {

using trellium::PointType;

// Each test starts with the container already loaded, so it can write at once.
class TripEntitiesTest : public storage_test::StoreFixture {
 protected:
  void SetUp() override { loadSynchronously(); }

  // Reads the trip's only point from its row and compares it field by field with the one read as
  // an object. The trip must hold exactly one point, since only the first is compared.
  void expectSameAsTheRowRead(const trellium::LocationPoint& object, std::uint64_t route) {
    auto direct = PointRepository(provider, "RoutePoint").locationPoints(route);
    ASSERT_TRUE(direct && direct->size() == 1);
    const trellium::LocationPoint& row = *direct->front();
    EXPECT_EQ(row.pointType(), object.pointType());
    EXPECT_EQ(row.timestamp(), object.timestamp());
    EXPECT_EQ(row.speed(), object.speed());
    EXPECT_EQ(row.altitude(), object.altitude());
    EXPECT_EQ(row.coordinate(), object.coordinate());
    EXPECT_EQ(row.verticalAccuracy(), object.verticalAccuracy());
    EXPECT_EQ(row.horizontalAccuracy(), object.horizontalAccuracy());
    EXPECT_EQ(row.heading(), object.heading());
  }

  /// Stores one point through a write and reads it back through the view context, as an
  /// object and straight from its row: both reads give the same point.
  trellium::LocationPointPtr roundTrip(const trellium::LocationPoint& p) {
    // The point goes under the fixed trip 42, which must be empty at this moment for the size
    // checks to hold.
    savedStorage->savePoints({std::make_shared<trellium::LocationPoint>(p)}, 42);
    drain();
    auto stored = PointRepository(provider, "RoutePoint").points(42);
    EXPECT_TRUE(stored && stored->size() == 1);
    auto back = stored->front().point();
    expectSameAsTheRowRead(*back, 42);
    // Deletes the point again so that roundTrip can be called in a loop; without this the second
    // call would find two points under trip 42.
    provider->enqueue(platform::QueuePriority::normal, [&](platform::ManagedObjectContext& c) {
      provider->deleteObjects("RoutePoint", platform::Predicate::truePredicate(), c, nullptr);
    });
    drain();
    return back;
  }
};

TEST_F(TripEntitiesTest, PointKindsRoundTrip) {
  struct Row {
    const char* what;
    PointType stored;
    double speed;  // m/s
    PointType readBack;
  };
  // For moving and stopping points the speed decides the kind on reading, whatever was stored:
  // 0.05 and 0.1 read as stopping, 0.5 and 3.0 as moving. Pause marks are exempt, so an end of
  // pause at 7.0 m/s stays one.
  const Row rows[] = {
      {"stopping but fast reads as moving", PointType::stopping(), 0.5, PointType::moving()},
      {"moving but slow reads as stopping", PointType::moving(), 0.05, PointType::stopping()},
      {"exactly 0.1 m/s reads as stopping", PointType::moving(), 0.1, PointType::stopping()},
      {"moving stays moving", PointType::moving(), 3.0, PointType::moving()},
      {"start of pause kept", PointType::startPause(), 0.0, PointType::startPause()},
      {"end of pause kept", PointType::endPause(), 7.0, PointType::endPause()},
  };
  for (const auto& row : rows) {
    // The fields get different values, such as 5.5 and 6.5 for the two accuracies, so that swapped
    // columns would show. The heading of 271.0 is there to prove that it is lost.
    trellium::LocationPoint p(row.stored, 700.25, 5.5, 6.5, row.speed, -12.0,
                              platform::Coordinate2D{0.0, -179.5}, 271.0);
    auto back = roundTrip(p);
    EXPECT_EQ(back->pointType(), row.readBack) << row.what;
    EXPECT_EQ(back->heading(), 0.0) << row.what;  // not stored
    EXPECT_EQ(back->timestamp(), 700.25) << row.what;
    EXPECT_EQ(back->speed(), row.speed) << row.what;
    EXPECT_EQ(back->altitude(), -12.0) << row.what;
    EXPECT_EQ(back->coordinate(), (platform::Coordinate2D{0.0, -179.5}))
        << row.what;  // 0 is a real latitude
    EXPECT_EQ(back->verticalAccuracy(), 5.5) << row.what;
    EXPECT_EQ(back->horizontalAccuracy(), 6.5) << row.what;
  }
}

TEST_F(TripEntitiesTest, UnknownStoredKindReadsAsMovingAndAbsentValuesAsZero) {
  // The row is inserted by hand to store a kind outside the known ones and to leave the speed and
  // accuracies unset.
  provider->enqueue(platform::QueuePriority::normal, [](platform::ManagedObjectContext& c) {
    auto o = c.insertNewObject("RoutePoint");
    o->setInteger("routeInfo", std::int64_t{1});
    o->setInteger("pointType", std::int64_t{9});
    o->setDouble("latitude", 48.5);
  });
  drain();
  auto stored = PointRepository(provider, "RoutePoint").points(1);
  const auto point = stored->front().point();
  // The absent speed reads as 0.0, which would make a known moving point read as stopping; an
  // unknown kind reads as moving all the same.
  EXPECT_EQ(point->pointType(), PointType::moving());
  EXPECT_EQ(point->speed(), 0.0);  // stored absent
  EXPECT_EQ(point->horizontalAccuracy(), 0.0);
  EXPECT_EQ(point->coordinate().latitude, 48.5);
  expectSameAsTheRowRead(*point, 1);
}

TEST_F(TripEntitiesTest, RouteWrittenWithPointsReadsBackItsStatistics) {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < 10; ++i)
    points.push_back(storage_test::point(10000 + i, PointType::moving(), 2.0 + i, 100.0 + i));
  // The creation time has a fraction to show that it is stored in full and not cut down to whole
  // seconds.
  auto route = storage_test::route(10000.7, points);
  route->setName("Lunch ride");
  savedStorage->saveRoute(*route);
  drain();
  // Only the header is asked for, so the statistics below are those kept with the trip when it was
  // saved.
  auto back = savedStorage->route(route->routeID(), WithPoints::no);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->routeID(), route->routeID());
  EXPECT_EQ(back->creationTime(), 10000.7);
  EXPECT_EQ(back->name(), "Lunch ride");
  EXPECT_EQ(back->additionalInfo(), route->additionalInfo());
  EXPECT_EQ(back->additionalInfo().totalAscent, 0.0);
  EXPECT_EQ(back->additionalInfo().totalDescent, 0.0);
  EXPECT_EQ(back->timeInfo()->suspendedTime, 0.0);
  EXPECT_EQ(back->timeInfo()->allTime, route->timeInfo()->allTime);
  EXPECT_EQ(back->timeInfo()->stoppedTime, route->timeInfo()->stoppedTime);
  EXPECT_EQ(savedStorage->extendedRoute(route->routeID(), WithPoints::no)->pointsCount(), 10);
}

TEST_F(TripEntitiesTest, HeaderOnlyWriteKeepsThePointCount) {
  std::vector<trellium::LocationPointPtr> points = {storage_test::point(1), storage_test::point(2),
                                                    storage_test::point(3)};
  auto full = storage_test::route(20000, points);
  savedStorage->saveRoute(*full);
  // The same creation time gives the same identifier, so this second save meets the stored trip.
  // It carries no points, and that must not set the count of 3 back to 0 or remove the points'
  // trip.
  auto headerOnly = storage_test::route(20000);
  headerOnly->setName("renamed");
  savedStorage->saveRoute(*headerOnly);
  // One drain covers both saves; the rename has to be applied after the full write for the checks
  // below to hold.
  drain();
  auto extended = savedStorage->extendedRoute(full->routeID(), WithPoints::no);
  EXPECT_EQ(extended->pointsCount(), 3);
  EXPECT_EQ(extended->model()->name(), "renamed");
  EXPECT_EQ(savedStorage->allRoutes().size(), 1u);  // updated in place, not duplicated
}

TEST_F(TripEntitiesTest, AbsentOptionalNumbersReadAsZero) {
  // Sets just the identifier, the creation time and an explicitly null name. The numbers are left
  // out, and reading them must give 0.0 instead of failing.
  provider->enqueue(platform::QueuePriority::normal, [](platform::ManagedObjectContext& c) {
    auto o = c.insertNewObject("RouteInfo");
    o->setInteger("identifier", std::int64_t{30000});
    o->setDate("creationTime", platform::Date{30000});
    o->setString("name", std::nullopt);
  });
  drain();
  auto back = savedStorage->route(30000, WithPoints::no);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name(), "");
  EXPECT_EQ(back->additionalInfo().maxSpeed, 0.0);
  EXPECT_EQ(back->additionalInfo().minElevation, 0.0);
  EXPECT_EQ(back->additionalInfo().averageSpeedMoving, 0.0);
}

}  // namespace
}  // namespace korvane
