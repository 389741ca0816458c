#include <gtest/gtest.h>

#include "storage_test_support.hpp"

namespace korvane {
namespace {

/// A trip as a version-1 store holds it.
struct OldTrip {
  std::uint64_t identifier;
  bool header;
  int points;
};

class StoreMigrationsTest : public storage_test::StoreFixture {
 protected:
  /// Writes TrackedRoutes.sqlite in the version-1 layout, as the older app left it.
  void writeVersion1Store(const std::vector<OldTrip>& trips) {
    auto v1 = std::make_shared<platform::VersionedModel>(
        std::vector<std::shared_ptr<const platform::ManagedObjectModel>>{
            TrackingDataModel::version1()},
        std::vector<platform::MappingModel>{});
    platform::PersistentContainer container("TrackedRoutes", v1);
    platform::PersistentStoreDescription d(storeFile());
    d.configuration = "Default";
    container.setPersistentStoreDescriptions({d});
    container.loadPersistentStores([](const auto&, auto loaded) { ASSERT_TRUE(loaded.ok()); });
    auto c = container.newBackgroundContext();
    for (const auto& trip : trips) {
      if (trip.header) {
        auto h = c->insertNewObject("RouteInfo");
        h->setUnsigned64("identifier", trip.identifier);
        h->setDate("creationTime", platform::Date{static_cast<double>(trip.identifier) + 0.5});
        h->setString("name", "trip " + std::to_string(trip.identifier));
        h->setDouble("distance", 1.0);
        h->setDouble("stoppedTime", 3.0);
        h->setDouble("travelledTime", 40.0);
        h->setOptionalDouble("maxSpeed", 9.0);
      }
      for (int i = 0; i < trip.points; ++i) {
        auto p = c->insertNewObject("RoutePoint");
        p->setUnsigned64("routeInfo", trip.identifier);
        p->setDate("timestamp", platform::Date{static_cast<double>(trip.identifier + i)});
        p->setInteger("pointType", std::int64_t{0});
        p->setOptionalDouble("speed", 4.0);
        p->setDouble("latitude", 48.0 + i * 1e-4);
        p->setDouble("longitude", 11.0);
        p->setDouble("altitude", 500.0 + (i % 3));
      }
    }
    ASSERT_TRUE(c->save().ok());
  }

  /// The launch load of a store that needs a migration.
  void migrate() {
    makeProvider();
    ASSERT_TRUE(provider->isMigrationNeeded());
    ContatinerLoadingConfig config;
    config.isAddedAsync = true;
    config.migrationBlock = [this] { savedStorage->performMigration(); };
    provider->performContainerLoading(config);
    held.runAll();
    env.runUntilIdle();
    ASSERT_TRUE(provider->isLoaded());
    EXPECT_FALSE(provider->isMigrationNeeded());
  }

  std::vector<std::uint64_t> identifiers(CoreDataStorage& s) {
    std::vector<std::uint64_t> ids;
    for (const auto& r : s.allRoutes()) ids.push_back(r->routeID());
    return ids;
  }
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
    provider.reset();
    storage.reset();
    savedStorage.reset();
    std::filesystem::remove(storeFile());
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
    EXPECT_EQ(savedStorage->extendedRoute(900000, WithPoints::no)->pointsCount(), 250);
    EXPECT_EQ(savedStorage->extendedRoute(800000, WithPoints::no)->pointsCount(), 0);
    EXPECT_EQ(savedStorage->route(800000, WithPoints::no)->name(), "trip 800000");
    EXPECT_EQ(pointCount("RoutePoint", 900000), 250u);
    EXPECT_TRUE(storage->allRoutes().empty());
    // The saved-routes migration recomputed the statistics that disagreed with the points.
    EXPECT_EQ(savedStorage->route(900000, WithPoints::no)->additionalInfo(),
              savedStorage->route(900000, WithPoints::yes)->additionalInfo());
    EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "PRAGMA user_version"), "2\n");
  }
}

TEST_F(StoreMigrationsTest, InterruptedTripWithHeaderMovesToTheRecordingEntities) {
  defaults->set(platform::DefaultsValue(std::int64_t{700000}), "currentRoute");
  writeVersion1Store({{700000, true, 12}, {600000, true, 5}});
  migrate();
  EXPECT_EQ(identifiers(*savedStorage), (std::vector<std::uint64_t>{600000}));
  EXPECT_EQ(identifiers(*storage), (std::vector<std::uint64_t>{700000}));
  EXPECT_EQ(storage->route(700000, WithPoints::no)->name(), "trip 700000");
  EXPECT_EQ(storage->route(700000, WithPoints::no)->additionalInfo().maxSpeed,
            9.0);  // copied as stored
  EXPECT_EQ(pointCount("RoutePointInterrupted", 700000), 12u);
  EXPECT_EQ(pointCount("RoutePoint", 700000), 0u);
  EXPECT_EQ(pointCount("RoutePoint", 600000), 5u);
  EXPECT_EQ(defaults->integer("currentRoute"), 0);
  EXPECT_TRUE(logger->contains(trellium::LogPriority::debug, "Full route was migrated"));
  EXPECT_TRUE(logger->contains(trellium::LogPriority::debug,
                               "Got Interrupted Session from KV5 defaults id = 700000"));
}

TEST_F(StoreMigrationsTest, InterruptedTripWithoutHeaderIsRebuiltFromItsPoints) {
  defaults->set(platform::DefaultsValue(std::int64_t{500000}), "currentRoute");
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
  EXPECT_EQ(rebuilt->timeInfo()->allTime, 7.0);  // rebuilt from the point times
  EXPECT_TRUE(logger->contains(trellium::LogPriority::debug,
                               "Missed route data, migration based on points"));
}

TEST_F(StoreMigrationsTest, InterruptedTripWithoutPointsIsDropped) {
  defaults->set(platform::DefaultsValue(std::int64_t{400000}), "currentRoute");
  writeVersion1Store({{400000, true, 0}, {300000, true, 1}});
  migrate();
  EXPECT_EQ(identifiers(*savedStorage), (std::vector<std::uint64_t>{300000}));
  EXPECT_TRUE(storage->allRoutes().empty());
  EXPECT_TRUE(
      logger->contains(trellium::LogPriority::debug, "No route migrated. Points array is empty"));
}

TEST_F(StoreMigrationsTest, TakingTheInterruptedIdentifierClearsIt) {
  InterupetedSessionMigration migration(logger, defaults, nullptr);
  defaults->set(platform::DefaultsValue(std::int64_t{12}), "currentRoute");
  EXPECT_EQ(migration.takeInterruptedRouteIdentifier(), 12u);
  EXPECT_EQ(migration.takeInterruptedRouteIdentifier(), std::nullopt);  // a second call finds 0
  defaults->set(platform::DefaultsValue(std::int64_t{-3}), "currentRoute");
  EXPECT_EQ(migration.takeInterruptedRouteIdentifier(), std::nullopt);
}

}  // namespace
}  // namespace korvane
