/*
 * Builds trip stores in older layouts on disk, opens them as a launch would, and checks where each
 * trip and its points end up. A test prepares the store file, and the "currentRoute" default where
 * the case needs it, before it calls migrate(), which loads the container and runs the migration
 * block. The default decides the outcome: absent or 0 leaves the trips among the saved ones, while
 * a trip's identifier moves that trip to the recording entities if it has points. Results are read
 * through savedStorage and storage, or from the file itself with SQL.
 */
#include <gtest/gtest.h>

#include "storage_test_support.hpp"
#include "version1_store.hpp"

namespace korvane {
namespace {

using storage_test::OldTrip;

class StoreMigrationsTest : public storage_test::StoreFixture {
 protected:
  // The call is qualified because this member hides the free function of the same name.
  void writeVersion1Store(const std::vector<OldTrip>& trips) {
    storage_test::writeVersion1Store(storeFile(), trips);
  }

  /// The launch load of a store that needs a migration.
  void migrate() {
    // The old store file must be in place by now, because the provider is asked about the
    // migration before anything is loaded.
    makeProvider();
    ASSERT_TRUE(provider->isMigrationNeeded());
    ContatinerLoadingConfig config;
    config.isAddedAsync = true;
    config.migrationBlock = [this] { savedStorage->performMigration(); };
    provider->performContainerLoading(config);
    // The load is asynchronous, so the held work and then the event loop have to run out before
    // its result can be checked.
    held.runAll();
    env.runUntilIdle();
    ASSERT_TRUE(provider->isLoaded());
    EXPECT_FALSE(provider->isMigrationNeeded());
  }

  // Keeps the order in which allRoutes() returns the trips, so comparisons with the result check
  // the order as well as the set.
  std::vector<std::uint64_t> identifiers(CoreDataStorage& s) {
    std::vector<std::uint64_t> ids;
    for (const auto& r : s.allRoutes()) ids.push_back(r->routeID());
    return ids;
  }
  // Takes the entity name because saved and recorded points live in separate entities; asking both
  // shows that points were moved and not just copied.
  std::size_t pointCount(const char* entity, std::uint64_t id) {
    return PointRepository(provider, entity).points(id)->size();
  }
};

TEST_F(StoreMigrationsTest, WithoutInterruptedSessionTripsAreCarriedOverAndCounted) {
  struct Row {
    const char* what;
    std::optional<std::int64_t> currentRoute;  // none: the key is absent
  };
  const Row rows[] = {{"key absent", std::nullopt}, {"key 0", 0}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // The objects of the previous row are let go before their files are removed, so that the next
    // row starts from a store written afresh.
    provider.reset();
    storage.reset();
    savedStorage.reset();
    std::filesystem::remove(storeFile());
    // SQLite may keep recent writes in the -wal file beside the database; one left over from the
    // previous row must not meet the new store.
    std::filesystem::remove(storeFile().string() + "-wal");
    std::filesystem::remove(storeFile().string() + "-shm");
    if (row.currentRoute) {
      defaults->set(platform::DefaultsValue(*row.currentRoute), "currentRoute");
    } else {
      defaults->removeObject("currentRoute");
    }
    writeVersion1Store({{900000, true, 250}, {800000, true, 0}});
    migrate();
    EXPECT_EQ(identifiers(*savedStorage), (std::vector<std::uint64_t>{900000, 800000}));
    // The old header is written without a point count, so the 250 has to come from counting the
    // points.
    EXPECT_EQ(savedStorage->extendedRoute(900000, WithPoints::no)->pointsCount(), 250);
    EXPECT_EQ(savedStorage->extendedRoute(800000, WithPoints::no)->pointsCount(), 0);
    EXPECT_EQ(savedStorage->route(800000, WithPoints::no)->name(), "trip 800000");
    EXPECT_EQ(pointCount("RoutePoint", 900000), 250u);
    EXPECT_TRUE(storage->allRoutes().empty());
    // The saved-routes migration recomputed the statistics that disagreed with the points.
    EXPECT_EQ(savedStorage->route(900000, WithPoints::no)->additionalInfo(),
              savedStorage->route(900000, WithPoints::yes)->additionalInfo());
    EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "PRAGMA user_version"), "3\n");
  }
}

TEST_F(StoreMigrationsTest, InterruptedTripWithHeaderMovesToTheRecordingEntities) {
  // Names the first trip written below, so its header and its 12 points should both move while
  // trip 600000 stays saved.
  defaults->set(platform::DefaultsValue(std::int64_t{700000}), "currentRoute");
  writeVersion1Store({{700000, true, 12}, {600000, true, 5}});
  migrate();
  EXPECT_EQ(identifiers(*savedStorage), (std::vector<std::uint64_t>{600000}));
  EXPECT_EQ(identifiers(*storage), (std::vector<std::uint64_t>{700000}));
  EXPECT_EQ(storage->route(700000, WithPoints::no)->name(), "trip 700000");
  // The header holds 9.0 while each point was written with speed 4.0, so a maximum taken from the
  // points' speeds would not give 9.0.
  EXPECT_EQ(storage->route(700000, WithPoints::no)->additionalInfo().maxSpeed,
            9.0);  // copied as stored
  EXPECT_EQ(pointCount("RoutePointInterrupted", 700000), 12u);
  EXPECT_EQ(pointCount("RoutePoint", 700000), 0u);
  EXPECT_EQ(pointCount("RoutePoint", 600000), 5u);
  // The key is reset, so the next launch does not take the same trip for an interrupted one again.
  EXPECT_EQ(defaults->integer("currentRoute"), 0);
  EXPECT_TRUE(logger->contains(trellium::LogPriority::debug, "Full route was migrated"));
  EXPECT_TRUE(logger->contains(trellium::LogPriority::debug,
                               "Got Interrupted Session from KV5 defaults id = 700000"));
}

TEST_F(StoreMigrationsTest, InterruptedTripWithoutHeaderIsRebuiltFromItsPoints) {
  defaults->set(platform::DefaultsValue(std::int64_t{500000}), "currentRoute");
  // With header false only the eight points are written, and no RouteInfo row exists for the trip.
  writeVersion1Store({{500000, false, 8}});
  migrate();
  EXPECT_TRUE(savedStorage->allRoutes().empty());
  auto rebuilt = storage->route(500000, WithPoints::no);
  ASSERT_TRUE(rebuilt);
  EXPECT_EQ(rebuilt->name(), "Default title");
  EXPECT_EQ(rebuilt->creationTime(), 500000.0);  // the identifier as creation time
  EXPECT_EQ(rebuilt->routeID(), 500000u);
  auto withPoints = storage->route(500000, WithPoints::yes);
  EXPECT_EQ(rebuilt->additionalInfo(), withPoints->additionalInfo());  // statistics from the points
  EXPECT_GT(rebuilt->additionalInfo().distance, 0.0);
  // The eight points are one second apart, from 500000 to 500007, which spans 7 seconds.
  EXPECT_EQ(rebuilt->timeInfo()->allTime, 7.0);  // rebuilt from the point times
  EXPECT_TRUE(logger->contains(trellium::LogPriority::debug,
                               "Missed route data, migration based on points"));
}

TEST_F(StoreMigrationsTest, InterruptedTripWithoutPointsIsDropped) {
  defaults->set(platform::DefaultsValue(std::int64_t{400000}), "currentRoute");
  // Trip 400000 has a header but no points, so it ends up in neither storage; trip 300000 shows
  // that the other trips are still carried over.
  writeVersion1Store({{400000, true, 0}, {300000, true, 1}});
  migrate();
  EXPECT_EQ(identifiers(*savedStorage), (std::vector<std::uint64_t>{300000}));
  EXPECT_TRUE(storage->allRoutes().empty());
  EXPECT_TRUE(
      logger->contains(trellium::LogPriority::debug, "No route migrated. Points array is empty"));
}

// Version 3 indexes the points by trip and time, so a trip reads in time order from the index
// instead of being sorted whole. A version-2 store gets the index once, keeping every row as
// it was (the same objectIDs: nothing is copied).
TEST_F(StoreMigrationsTest, PointsAreIndexedByTripAndTimeOnceWithEveryRowKept) {
  // The second trip has points but no header, so the comparison of rows also covers points that
  // belong to no stored trip.
  storage_test::writeStoreOfVersion(TrackingDataModel::version2(), storeFile(),
                                    {{900000, true, 250}, {800000, false, 3}});
  const std::string pointRows = "SELECT objectID, routeInfo, timestamp, latitude FROM RoutePoint";
  const std::string before = storage_test::sqlite3Cli(storeFile(), pointRows);
  const std::string indexes =
      "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name LIKE 'RoutePoint%' "
      "ORDER BY name";
  // The interrupted entity comes first because "I" sorts before "_" in SQLite's default byte
  // order.
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), indexes),
            "RoutePointInterrupted_routeInfo_index\nRoutePoint_routeInfo_index\n");

  migrate();
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "PRAGMA user_version"), "3\n");
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), pointRows), before);
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), indexes),
            "RoutePointInterrupted_routeInfo_timestamp_index\n"
            "RoutePoint_routeInfo_timestamp_index\n");
  // SQLite's plan mentions a temporary B-tree when it has to sort, even for just the last ORDER BY
  // term, so its absence means the index alone gives the order.
  EXPECT_EQ(storage_test::sqlite3Cli(
                storeFile(),
                "EXPLAIN QUERY PLAN SELECT * FROM RoutePoint WHERE routeInfo = 900000 "
                "ORDER BY timestamp, objectID")
                .find("TEMP B-TREE"),
            std::string::npos)
      << "the ordered read sorts nothing";
  EXPECT_EQ(pointCount("RoutePoint", 900000), 250u);

  // Opened again, it needs nothing more.
  provider->close();
  provider.reset();
  makeProvider();
  EXPECT_FALSE(provider->isMigrationNeeded());
  loadSynchronously();
  EXPECT_TRUE(provider->isLoaded());
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), pointRows), before);
}

TEST_F(StoreMigrationsTest, TakingTheInterruptedIdentifierClearsIt) {
  // The last argument can be null here because taking the identifier works from the defaults
  // alone.
  InterupetedSessionMigration migration(logger, defaults, nullptr);
  defaults->set(platform::DefaultsValue(std::int64_t{12}), "currentRoute");
  EXPECT_EQ(migration.takeInterruptedRouteIdentifier(), 12u);
  EXPECT_EQ(migration.takeInterruptedRouteIdentifier(), std::nullopt);  // a second call finds 0
  // A negative value must be refused before it becomes unsigned: -3 as a 64-bit identifier would
  // be 18446744073709551613.
  defaults->set(platform::DefaultsValue(std::int64_t{-3}), "currentRoute");
  EXPECT_EQ(migration.takeInterruptedRouteIdentifier(), std::nullopt);
}

}  // namespace
}  // namespace korvane
