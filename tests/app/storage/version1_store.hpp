/*
 * Creates a SQLite store under one chosen model version and fills it from a list of OldTrip
 * values, saving once at the end. Times and names follow from the identifier and the point's
 * index, so a test can work out what to expect: trip 500000 with 8 points has times 500000 to
 * 500007.
 */
#pragma once

// A trip store in an older layout, as the older app left it: loading it needs a migration.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/storage/tracking_data_model.hpp"
#include "platform/store/persistent_container.hpp"

namespace storage_test {

/// A trip as a version-1 store holds it.
struct OldTrip {
  std::uint64_t identifier;
  // False writes the points without a RouteInfo row.
  bool header;
  int points;
};

/// Writes `file` (TrackedRoutes.sqlite) in the layout of `version` with `trips`.
inline void writeStoreOfVersion(std::shared_ptr<const platform::ManagedObjectModel> version,
                                const std::filesystem::path& file,
                                const std::vector<OldTrip>& trips) {
  // The model knows this one version and has no mappings, so the file keeps the old layout.
  auto model = std::make_shared<platform::VersionedModel>(
      std::vector<std::shared_ptr<const platform::ManagedObjectModel>>{std::move(version)},
      std::vector<platform::MappingModel>{});
  // SQLite creates the database file but not the folders above it.
  std::filesystem::create_directories(file.parent_path());
  platform::PersistentContainer container("TrackedRoutes", model);
  platform::PersistentStoreDescription d(file);
  d.configuration = "Default";
  container.setPersistentStoreDescriptions({d});
  container.loadPersistentStores([](const auto&, auto loaded) { ASSERT_TRUE(loaded.ok()); });
  auto c = container.newBackgroundContext();
  for (const auto& trip : trips) {
    if (trip.header) {
      auto h = c->insertNewObject("RouteInfo");
      h->setUnsigned64("identifier", trip.identifier);
      // The half second tells a stored creation time, 900000.5, from one made out of the
      // identifier, 900000.0.
      h->setDate("creationTime", platform::Date{static_cast<double>(trip.identifier) + 0.5});
      h->setString("name", "trip " + std::to_string(trip.identifier));
      // These figures are fixed and do not follow from the points, so tests can tell copied
      // statistics from recomputed ones.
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
      // Each step is about 11 metres north, so two or more points give a distance above zero.
      p->setDouble("latitude", 48.0 + i * 1e-4);
      p->setDouble("longitude", 11.0);
      p->setDouble("altitude", 500.0 + (i % 3));
    }
  }
  ASSERT_TRUE(c->save().ok());
}

/// Writes `file` (TrackedRoutes.sqlite) in the version-1 layout with `trips`.
inline void writeVersion1Store(const std::filesystem::path& file,
                               const std::vector<OldTrip>& trips) {
  writeStoreOfVersion(korvane::TrackingDataModel::version1(), file, trips);
}

}  // namespace storage_test
