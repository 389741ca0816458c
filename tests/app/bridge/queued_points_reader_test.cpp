/*
 * Checks when and where queuedPointsReader reads, against a real store in a scratch folder. The
 * test saves a trip of 20 points, asks for them without waiting in between, and compares the count
 * and the thread of the callback. It then takes the store down and asks once more through the same
 * reader.
 */
#include "app/bridge/queued_points_reader.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/foundation/files.hpp"
#include "tests/app/bridge/bridge_test_trips.hpp"

namespace korvane {
namespace {

// A saved trip's points are read in the store's write queue, on its writer thread, after the
// writes queued before; once the store is gone, a read asked for reads nothing.
TEST(QueuedPointsReaderTest, ReadsASavedTripsPointsOnTheWriterThreadAfterItsWrites) {
  const platform::files::ScratchDirectory scratch("korvane-queued-points");
  auto provider = CoreDataProvider::create(
      nullptr, scratch.path(),
      TrackingDataModel::make(
          {std::make_shared<InterupetedSessionMigration>(nullptr, nullptr, nullptr),
           std::make_shared<PointsCountMigration>()}),
      nullptr);
  provider->performContainerLoading(ContatinerLoadingConfig{});
  auto points = std::make_shared<PointRepository>(provider, "RoutePoint");
  auto storage = std::make_unique<CoreDataStorage>(
      provider, std::make_shared<RouteRepository>(provider, "RouteInfo"), points,
      std::make_shared<DeletedRouteRepository>(provider), nullptr);
  const trellium::RoutePtr trip = bridge_test::tripWithPoints(800000000, 20);
  const WidgetService::StoredPointsReader read = queuedPointsReader(provider, points);

  storage->saveRoute(*trip);
  storage->savePoints(trip->locationPointsArray(), trip->routeID());
  std::thread::id readOn;
  // Stays empty when the callback does not run or is given no points, so the comparison with 20
  // catches both.
  std::optional<std::size_t> count;
  read(trip->routeID(), [&](std::optional<std::vector<trellium::LocationPointPtr>> stored) {
    readOn = std::this_thread::get_id();
    if (stored) count = stored->size();
  });
  // The callback writes the test's locals from another thread, so they may be read only after this
  // wait.
  provider->waitUntilWritesFinished();
  EXPECT_EQ(count, 20u);
  EXPECT_NE(readOn, std::this_thread::get_id());

  provider->close();
  storage.reset();
  provider.reset();
  bool used = false;
  // The callback must not run at all here; a call with an empty result would fail the test too.
  read(trip->routeID(), [&](auto) { used = true; });
  EXPECT_FALSE(used);
}

}  // namespace
}  // namespace korvane
