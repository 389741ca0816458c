#pragma once

// The app's trip store as the benchmarks open it: a SQLite file in a folder of its own, with the
// app's model and repositories, for writing fixes as the recorder does and reading trips back.
//
// Folders go to $KORVANE_BENCH_DIR when set (e.g. /dev/shm to leave the disk's fsync out), else
// the system's temporary folder (freshFolder()).

#include <filesystem>
#include <memory>
#include <string>

#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "bench/bench_folder.hpp"

namespace korvane::bench {

struct TripStore {
  std::filesystem::path folder;
  bool removeWhenDone;
  std::shared_ptr<korvane::CoreDataProvider> provider;
  std::shared_ptr<korvane::PointRepository> points;
  std::shared_ptr<korvane::CoreDataStorage> storage;

  /// Which trips the repositories write and read: the recording's crash copy, or the saved ones.
  enum class Trips { interrupted, saved };

  /// Opens the store in `folder` (made when new); `removeWhenDone` removes the folder with it.
  explicit TripStore(std::filesystem::path where = freshFolder(), bool removeWhenDone = true,
                     Trips trips = Trips::interrupted)
      : folder(std::move(where)), removeWhenDone(removeWhenDone) {
    const std::string suffix = trips == Trips::interrupted ? "Interrupted" : "";
    auto model = korvane::TrackingDataModel::make(
        {std::make_shared<korvane::InterupetedSessionMigration>(nullptr, nullptr, nullptr),
         std::make_shared<korvane::PointsCountMigration>()});
    provider = korvane::CoreDataProvider::create(nullptr, folder, model, nullptr);
    points = std::make_shared<korvane::PointRepository>(provider, "RoutePoint" + suffix);
    storage = std::make_shared<korvane::CoreDataStorage>(
        provider, std::make_shared<korvane::RouteRepository>(provider, "RouteInfo" + suffix),
        points, std::make_shared<korvane::DeletedRouteRepository>(provider), nullptr);
    provider->performContainerLoading(korvane::ContatinerLoadingConfig{});
  }
  ~TripStore() {
    provider->waitUntilWritesFinished();
    storage.reset();
    points.reset();
    provider.reset();
    if (removeWhenDone) std::filesystem::remove_all(folder);
  }
  TripStore(const TripStore&) = delete;
  TripStore& operator=(const TripStore&) = delete;

  /// One fix as the recorder writes it: the point and the header, committed together.
  void writeFix(const trellium::LocationPointPtr& point, const trellium::Route& route) {
    storage->saveTogether([&] {
      storage->savePoints({point}, route.routeID());
      storage->saveRoute(route);
    });
  }
};

}  // namespace korvane::bench
