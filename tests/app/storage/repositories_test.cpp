#include <gtest/gtest.h>

#include <limits>

#include "storage_test_support.hpp"

namespace korvane {
namespace {

using trellium::PointType;

class RepositoriesTest : public storage_test::StoreFixture {
 protected:
  void SetUp() override {
    loadSynchronously();
    routes = std::make_shared<RouteRepository>(provider, "RouteInfo");
    points = std::make_shared<PointRepository>(provider, "RoutePoint");
    tombstones = std::make_shared<DeletedRouteRepository>(provider);
  }
  void write(std::function<void(platform::ManagedObjectContext&)> block) {
    provider->enqueue(platform::QueuePriority::normal, std::move(block));
    drain();
  }
  std::shared_ptr<RouteRepository> routes;
  std::shared_ptr<PointRepository> points;
  std::shared_ptr<DeletedRouteRepository> tombstones;
};

TEST_F(RepositoriesTest, SavingTheSameRouteTwiceKeepsOneHeaderWithTheSecondValues) {
  auto first = storage_test::route(500);
  first->setName("first");
  auto second = storage_test::route(500);
  second->setName("second");
  write([&](auto& c) { routes->save(RouteRecord::from(*first), c); });
  write([&](auto& c) { routes->save(RouteRecord::from(*second), c); });
  auto all = routes->allRoutes(true);
  ASSERT_EQ(all->size(), 1u);
  EXPECT_EQ(all->front().route()->name(), "second");
}

TEST_F(RepositoriesTest, AllRoutesSortsByCreationTime) {
  EXPECT_EQ(routes->allRoutes(false)->size(), 0u);  // an empty store gives an empty list
  write([&](auto& c) {
    for (double t : {200.0, 900.0, 100.0})
      routes->save(RouteRecord::from(*storage_test::route(t)), c);
  });
  auto newest = routes->allRoutes(false);
  ASSERT_EQ(newest->size(), 3u);
  EXPECT_EQ(newest->at(0).identifier(), 900u);
  EXPECT_EQ(newest->at(2).identifier(), 100u);
  EXPECT_EQ(routes->allRoutes(true)->front().identifier(), 100u);
}

TEST_F(RepositoriesTest, DeletingAnIdentifierNotStoredStillCallsTheCompletion) {
  bool called = false;
  routes->deleteRoute(12345, [&](platform::ManagedObjectContext& c) {
    called = true;
    tombstones->insert({1, 2}, c);  // saved together with the deletion
  });
  drain();
  EXPECT_TRUE(called);
  EXPECT_EQ(tombstones->identifiers(), (std::vector<std::uint64_t>{1, 2}));
}

TEST_F(RepositoriesTest, PauseMarkRules) {
  struct Row {
    const char* what;
    std::vector<double> stored;  // timestamps already stored for route 1
    double markAt;               // timestamp of the point marked as a start of pause
    std::vector<std::pair<double, bool>> expected;  // (timestamp, is start of pause), in order
  };
  const Row rows[] = {
      // the last stored point is the one marked: it is rewritten in place
      {"same timestamp", {1, 2, 3}, 3, {{1, false}, {2, false}, {3, true}}},
      // the last stored point is another one: nothing changes
      {"other timestamp", {1, 2}, 3, {{1, false}, {2, false}}},
      // no stored point: the marked point is added
      {"no point", {}, 3, {{3, true}}},
  };
  for (const auto& row : rows) {
    write([&](auto& c) {
      provider->deleteObjects("RoutePoint", platform::Predicate::truePredicate(), c, nullptr);
      for (double t : row.stored) points->add(PointRecord::from(*storage_test::point(t)), 1, c);
    });
    write([&](auto& c) {
      points->addOrUpdateLast(
          PointRecord::from(*storage_test::point(row.markAt, PointType::startPause())), 1, c);
    });
    auto stored = points->points(1);
    ASSERT_EQ(stored->size(), row.expected.size()) << row.what;
    for (std::size_t i = 0; i < stored->size(); ++i) {
      EXPECT_EQ(stored->at(i).timestamp(), row.expected[i].first) << row.what;
      EXPECT_EQ(stored->at(i).point()->pointType().isStartPause(), row.expected[i].second)
          << row.what;
    }
  }
}

TEST_F(RepositoriesTest, PointsOfTwoRoutesNeverMixAndLastPointIsTheLastInserted) {
  write([&](auto& c) {
    points->add(PointRecord::from(*storage_test::point(50)), 1, c);
    points->add(PointRecord::from(*storage_test::point(10)), 2, c);
    points->add(PointRecord::from(*storage_test::point(20)), 1, c);  // older time, inserted later
  });
  auto first = points->points(1);
  ASSERT_EQ(first->size(), 2u);
  EXPECT_EQ(first->at(0).timestamp(), 20.0);  // oldest first
  EXPECT_EQ(points->points(2)->size(), 1u);
  write([&](auto& c) { EXPECT_EQ(points->lastPoint(1, c)->timestamp(), 20.0); });
}

// Whole-trip and paged reads walk the points' (routeInfo, timestamp) index: both give the same
// points in time order, ties in the order they were stored, an absent time first.
TEST_F(RepositoriesTest, WholeAndPagedReadsGiveTheSamePointsInTimeOrder) {
  struct Row {
    const char* what;
    std::vector<double> stored;  // timestamps in the order they are stored
    int absentAt;                // the stored point whose timestamp is then made absent, or -1
    std::vector<int> expected;   // positions in `stored`, in the order read back
  };
  const Row rows[] = {
      {"recorded in order", {1, 2, 3}, -1, {0, 1, 2}},
      {"a time goes back", {5, 1, 3}, -1, {1, 2, 0}},
      {"ties keep the stored order", {2, 1, 2, 1}, -1, {1, 3, 0, 2}},
      {"an absent time comes first, as SQL puts it", {3, 0, -7}, 1, {1, 2, 0}},
      {"an absent time last still comes first", {1, 2, 3}, 2, {2, 0, 1}},
      {"no points", {}, -1, {}},
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const auto& row : rows) {
    write([&](auto& c) {
      provider->deleteObjects("RoutePoint", platform::Predicate::truePredicate(), c, nullptr);
      for (std::size_t i = 0; i < row.stored.size(); ++i) {
        // The latitude tells the points apart; NaN speed and altitude are stored as absent.
        auto p = storage_test::point(row.stored[i], PointType::moving(), i % 2 ? nan : 5.0,
                                     i % 2 ? nan : 100.0 + double(i));
        p->setCoordinate({double(i), 0});
        points->add(PointRecord::from(*p), 1, c);
        points->add(PointRecord::from(*storage_test::point(0.5)), 2, c);  // another trip
      }
    });
    if (row.absentAt >= 0) {
      storage_test::sqlite3Cli(provider->storeURL(),
                               "UPDATE RoutePoint SET timestamp = NULL WHERE latitude = " +
                                   std::to_string(row.absentAt));
    }
    const auto whole = points->locationPoints(1);
    ASSERT_TRUE(whole) << row.what;
    std::vector<trellium::LocationPointPtr> paged;
    ASSERT_TRUE(points->readLocationPointPages(1, 2, [&](auto page) {
      EXPECT_LE(page.size(), 2u) << row.what;
      paged.insert(paged.end(), page.begin(), page.end());
    })) << row.what;
    ASSERT_EQ(whole->size(), row.expected.size()) << row.what;
    ASSERT_EQ(paged.size(), row.expected.size()) << row.what;
    for (std::size_t i = 0; i < row.expected.size(); ++i) {
      const auto& w = *whole->at(i);
      const auto& p = *paged[i];
      EXPECT_EQ(w.coordinate().latitude, row.expected[i]) << row.what << " at " << i;
      EXPECT_EQ(p.coordinate().latitude, w.coordinate().latitude) << row.what << " at " << i;
      EXPECT_EQ(p.timestamp(), w.timestamp()) << row.what << " at " << i;
      const bool odd = row.expected[i] % 2 == 1;
      EXPECT_EQ(w.speed(), odd ? 0.0 : 5.0) << row.what << " at " << i;  // absent reads as 0
      EXPECT_EQ(w.altitude(), odd ? 0.0 : 100.0 + row.expected[i]) << row.what << " at " << i;
      EXPECT_EQ(p.speed(), w.speed()) << row.what << " at " << i;
      EXPECT_EQ(p.altitude(), w.altitude()) << row.what << " at " << i;
    }
  }
}

TEST_F(RepositoriesTest, TombstonesAreListedWithoutTheirRoutes) {
  write([&](auto& c) {
    tombstones->insert({}, c);  // nothing
    tombstones->insert({77, 78}, c);
  });
  EXPECT_EQ(tombstones->identifiers(), (std::vector<std::uint64_t>{77, 78}));
}

}  // namespace
}  // namespace korvane
