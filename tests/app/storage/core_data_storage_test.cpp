#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "storage_test_support.hpp"
#include "tests/app/storage/forwarding_database_provider.hpp"

namespace korvane {
namespace {

using trellium::PointType;

class CoreDataStorageTest : public storage_test::StoreFixture {
 protected:
  void SetUp() override { loadSynchronously(); }
};

TEST_F(CoreDataStorageTest, PauseMarkRunsAfterThePointsOwnInsert) {
  // The recorder adds a point, then pauses before the queue got to it: the rewrite has the
  // higher priority but must still run after the insert.
  auto recording = storage_test::route(3000);
  auto first = storage_test::point(3001);
  auto last = storage_test::point(3002);
  storage->savePoints({first}, recording->routeID());
  provider->waitUntilWritesFinished();
  // Hold the queue with a slow write so that both land in it before either runs.
  std::promise<void> release;
  auto gate = release.get_future().share();
  provider->enqueue(platform::QueuePriority::veryHigh, [gate](auto&) { gate.wait(); });
  storage->savePoints({last}, recording->routeID());
  last->setPointType(PointType::startPause());
  storage->updateLastPoint(*last, recording->routeID());
  release.set_value();
  drain();
  auto stored = storage->route(recording->routeID(), WithPoints::yes);
  ASSERT_FALSE(stored);  // no header was saved; read the points directly
  auto points = PointRepository(provider, "RoutePointInterrupted").points(recording->routeID());
  ASSERT_EQ(points->size(), 2u);  // no duplicate
  EXPECT_EQ(points->back().timestamp(), 3002.0);
  EXPECT_TRUE(points->back().point()->pointType().isStartPause());
}

TEST_F(CoreDataStorageTest, WritesStoreTheValuesOfWhenTheyWereQueued) {
  std::promise<void> release;
  auto gate = release.get_future().share();
  provider->enqueue(platform::QueuePriority::veryHigh, [gate](auto&) { gate.wait(); });
  auto p = storage_test::point(4000, PointType::moving(), 6.0);
  auto r = storage_test::route(4000, {p});
  r->setName("before");
  storage->savePoints({p}, r->routeID());
  storage->saveRoute(*r);
  // The main thread goes on changing its objects while the writes wait.
  p->setSpeed(0.0);
  p->setAltitude(-5.0);
  r->setName("after");
  release.set_value();
  drain();
  auto back = storage->route(r->routeID(), WithPoints::yes);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->name(), "before");
  EXPECT_EQ(back->locationPointsArray().front()->speed(), 6.0);
  EXPECT_EQ(back->locationPointsArray().front()->altitude(), 100.0);
}

TEST_F(CoreDataStorageTest, DeleteRemovesHeaderPointsAndTombstonesTogether) {
  auto keep = storage_test::route(100, {storage_test::point(100)});
  auto gone = storage_test::route(200, {storage_test::point(200), storage_test::point(201)});
  for (const auto& r : {keep, gone}) {
    savedStorage->saveRoute(*r);
    savedStorage->savePoints(r->locationPointsArray(), r->routeID());
  }
  savedStorage->addTombstones({gone->routeID(), 999});
  drain();
  bool completed = false;
  savedStorage->deleteRoute(gone->routeID(), [&] { completed = true; });
  drain();
  EXPECT_TRUE(completed);
  auto routes = savedStorage->allRoutes();
  ASSERT_EQ(routes.size(), 1u);
  EXPECT_EQ(routes.front()->routeID(), keep->routeID());
  EXPECT_EQ(PointRepository(provider, "RoutePoint").points(gone->routeID())->size(), 0u);
  EXPECT_EQ(PointRepository(provider, "RoutePoint").points(keep->routeID())->size(), 1u);
  EXPECT_EQ(savedStorage->deletedIdentifiers(), (std::vector<std::uint64_t>{999}));
  // Nothing stored under the identifier: the completion still runs.
  bool again = false;
  savedStorage->deleteRoute(424242, [&] { again = true; });
  drain();
  EXPECT_TRUE(again);
}

/// A stand-in provider that notes the thread it is let go on.
class ReleaseNotingProvider final : public testing_support::ForwardingDatabaseProvider {
 public:
  ReleaseNotingProvider(std::shared_ptr<CoreDataProvider> inner,
                        std::shared_ptr<std::thread::id> releasedOn)
      : ForwardingDatabaseProvider(std::move(inner)), releasedOn_(std::move(releasedOn)) {}
  ~ReleaseNotingProvider() override { *releasedOn_ = std::this_thread::get_id(); }

 private:
  std::shared_ptr<std::thread::id> releasedOn_;
};

// The app's storage can outlive its last other owner of the provider only in a write that is
// running; that write must not be what keeps the provider, or it lets it go on the writer
// thread, whose destructor then waits for its own queue.
TEST_F(CoreDataStorageTest, ARunningDeleteNeverBecomesTheProvidersLastOwner) {
  auto releasedOn = std::make_shared<std::thread::id>();
  auto standIn = std::make_shared<ReleaseNotingProvider>(provider, releasedOn);
  auto trips = std::make_shared<CoreDataStorage>(
      standIn, std::make_shared<RouteRepository>(standIn, "RouteInfo"),
      std::make_shared<PointRepository>(standIn, "RoutePoint"),
      std::make_shared<DeletedRouteRepository>(standIn), logger);
  auto gone = storage_test::route(300, {storage_test::point(300), storage_test::point(301)});
  trips->saveRoute(*gone);
  trips->savePoints(gone->locationPointsArray(), gone->routeID());
  trips->addTombstones({gone->routeID()});
  drain();

  // The delete stops in its own write until every outside owner of the stand-in let go.
  std::promise<void> entered;
  std::promise<void> release;
  auto gate = release.get_future().share();
  trips->deleteRoute(gone->routeID(), [&entered, gate] {
    entered.set_value();
    gate.wait();
  });
  entered.get_future().wait();
  trips.reset();
  standIn.reset();
  release.set_value();
  drain();

  EXPECT_EQ(*releasedOn, std::this_thread::get_id());
  EXPECT_TRUE(savedStorage->allRoutes().empty());
  EXPECT_EQ(PointRepository(provider, "RoutePoint").points(gone->routeID())->size(), 0u);
  EXPECT_EQ(savedStorage->deletedIdentifiers(), std::vector<std::uint64_t>{});
}

// Identifiers are creation seconds, so two trips of one second share one. Saving the second
// never replaces the first: the write is refused and says so; the same trip saved again (a
// rename) still updates in place.
TEST_F(CoreDataStorageTest, ASaveNeverReplacesAnotherTripOfTheSameIdentifier) {
  auto first = storage_test::route(5000.25);
  first->setName("First");
  auto second = storage_test::route(5000.75);
  second->setName("Second");
  ASSERT_EQ(first->routeID(), second->routeID());
  auto saved = [&](const trellium::Route& route) {
    auto outcome = std::make_shared<std::promise<bool>>();
    auto answer = outcome->get_future();
    savedStorage->saveRoute(route, [outcome](bool stored) { outcome->set_value(stored); });
    drain();
    return answer.get();
  };
  EXPECT_TRUE(saved(*first));
  EXPECT_FALSE(saved(*second));
  EXPECT_TRUE(savedStorage->isFailing()) << "a refused save is a write failure";
  first->setName("First, renamed");
  EXPECT_TRUE(saved(*first));
  EXPECT_FALSE(savedStorage->isFailing()) << "the next stored write ends the failure";

  const auto stored = savedStorage->allRoutes();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0]->creationTime(), 5000.25);
  EXPECT_EQ(stored[0]->name(), "First, renamed");
}

TEST_F(CoreDataStorageTest, RouteWithAndWithoutPoints) {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < 6; ++i) {
    points.push_back(storage_test::point(600 + i, PointType::moving(), 3.0, i % 2 ? 120.0 : 100.0));
  }
  auto r = storage_test::route(600, points);
  savedStorage->saveRoute(*r);
  savedStorage->savePoints(points, r->routeID());
  drain();
  auto withPoints = savedStorage->route(r->routeID(), WithPoints::yes);
  auto without = savedStorage->route(r->routeID(), WithPoints::no);
  EXPECT_EQ(withPoints->locationPointsArray().size(), 6u);
  EXPECT_GT(withPoints->additionalInfo().totalAscent, 0.0);  // computed from the points
  EXPECT_EQ(without->additionalInfo().totalAscent, 0.0);     // not stored
  EXPECT_EQ(without->additionalInfo(), withPoints->additionalInfo());
  EXPECT_EQ(withPoints->timeInfo()->allTime, r->timeInfo()->allTime);  // times stay the header's
  EXPECT_FALSE(savedStorage->route(1, WithPoints::yes));
}

TEST_F(CoreDataStorageTest, SavedRoutesMigrationRewritesOnlyWhatDisagrees) {
  // Headers written by hand, as older versions left them.
  auto write = [&](std::uint64_t id, double distance, std::int64_t count, int pointCount) {
    provider->enqueue(platform::QueuePriority::normal,
                      [=, this](platform::ManagedObjectContext& c) {
                        auto h = c.insertNewObject("RouteInfo");
                        h->setUnsigned64("identifier", id);
                        h->setDate("creationTime", platform::Date{static_cast<double>(id)});
                        h->setDouble("distance", distance);
                        h->setInteger("pointsCount", count);
                        PointRepository repository(provider, "RoutePoint");
                        for (int i = 0; i < pointCount; ++i) {
                          repository.add(PointRecord::from(*storage_test::point(id + i)), id, c);
                        }
                      });
  };
  write(1, 5, 0, 2);     // identifier 1: header deleted, points kept
  write(0, 5, 0, 2);     // identifier 0: left alone
  write(5000, 1, 0, 3);  // wrong statistics and no count: rewritten
  write(6000, 0, 0, 0);  // no points: never rewritten
  drain();
  // A route whose stored statistics match its points and that has a count: not rewritten.
  auto matching = storage_test::route(7000, {storage_test::point(7000), storage_test::point(7001)});
  savedStorage->saveRoute(*matching);
  savedStorage->savePoints(matching->locationPointsArray(), matching->routeID());
  drain();
  auto wal = std::filesystem::path(storeFile().string() + "-wal");

  savedStorage->performMigration();
  drain();
  EXPECT_TRUE(logger->contains(trellium::LogPriority::debug, "Perform saved routes migration"));
  EXPECT_FALSE(savedStorage->route(1, WithPoints::no));
  EXPECT_EQ(PointRepository(provider, "RoutePoint").points(1)->size(), 2u);
  auto zero = savedStorage->extendedRoute(0, WithPoints::no);
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->pointsCount(), 0);
  EXPECT_EQ(zero->model()->additionalInfo().distance, 5.0);
  auto fixed = savedStorage->extendedRoute(5000, WithPoints::no);
  EXPECT_EQ(fixed->pointsCount(), 3);
  EXPECT_EQ(fixed->model()->additionalInfo(),
            savedStorage->route(5000, WithPoints::yes)->additionalInfo());
  EXPECT_NE(fixed->model()->additionalInfo().distance, 1.0);
  auto empty = savedStorage->extendedRoute(6000, WithPoints::no);
  EXPECT_EQ(empty->pointsCount(), 0);
  EXPECT_EQ(empty->model()->additionalInfo().distance, 0.0);
  EXPECT_EQ(savedStorage->extendedRoute(7000, WithPoints::no)->pointsCount(), 2);
}

}  // namespace
}  // namespace korvane
