#include <gtest/gtest.h>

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

TEST_F(RepositoriesTest, TombstonesAreListedWithoutTheirRoutes) {
  write([&](auto& c) {
    tombstones->insert({}, c);  // nothing
    tombstones->insert({77, 78}, c);
  });
  EXPECT_EQ(tombstones->identifiers(), (std::vector<std::uint64_t>{77, 78}));
}

}  // namespace
}  // namespace korvane
