#pragma once

// Shared pieces of the trip-store tests: a temporary documents folder, a logger that keeps its
// lines, loading work held until the test runs it, and a provider wired like the app's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/cloud/testing/fake_cloud_container.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/store/database.hpp"
#include "platform/store/write_ahead_log_owner.hpp"
#include "tests/support/recording_log_writer.hpp"
#include "tracking/location_point_calculator.hpp"

namespace storage_test {

/// Holds migration-mode loading work until the test runs it (on the test's thread).
struct HeldWork {
  std::vector<std::function<void()>> work;
  platform::AsyncExecutor executor() {
    return [this](std::function<void()> f) { work.push_back(std::move(f)); };
  }
  void runAll() {
    auto all = std::move(work);
    work.clear();
    for (auto& f : all) f();
  }
};

inline std::string readBytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string sqlite3Cli(const std::filesystem::path& file, const std::string& sql) {
  std::filesystem::path out = file.parent_path() / "cli-output.txt";
  std::string command =
      "sqlite3 -batch '" + file.string() + "' \"" + sql + "\" > '" + out.string() + "' 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0) << readBytes(out);
  return readBytes(out);
}

/// Garbage over the start of page `page` of a store file (numbered from 1, 4 KiB each).
inline void garblePage(const std::filesystem::path& store, std::int64_t page) {
  std::fstream bytes(store, std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekp((page - 1) * 4096);
  bytes.write(std::string(200, '\xff').data(), 200);
}

/// Leaves the store as a killed run leaves it: a write committed into its log alone, the log
/// beside the file, and the record that the log was written for the file as it is.
inline void leaveALog(const std::filesystem::path& store) {
  auto db = platform::Database::open(store, platform::Database::OpenMode::readWrite);
  ASSERT_TRUE(db);
  ASSERT_TRUE(db.value()->execute("INSERT INTO RouteInfoDeleted (identifier) VALUES (99)"));
  ASSERT_TRUE(db.value()->keepWriteAheadLogOnClose());
  const auto state = platform::write_ahead_log_owner::stateOf(store);
  ASSERT_TRUE(state);
  ASSERT_TRUE(platform::write_ahead_log_owner::writeRecord(store, {*state}).ok());
}

inline std::string tables(const std::filesystem::path& file) {
  return sqlite3Cli(file, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name");
}

/// A point with the given kind, time and speed at a position that moves with the time.
inline trellium::LocationPointPtr point(double t,
                                        trellium::PointType kind = trellium::PointType::moving(),
                                        double speed = 5.0, double altitude = 100.0) {
  return std::make_shared<trellium::LocationPoint>(
      kind, t, 3.0, 4.0, speed, altitude, platform::Coordinate2D{50.0 + t * 1e-4, 8.0 + t * 1e-4},
      90.0);
}

inline trellium::RoutePtr route(double creationTime,
                                std::vector<trellium::LocationPointPtr> points = {}) {
  auto r = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(1, 100, 10),
      std::vector<trellium::LocationPointPtr>{}, creationTime);
  if (!points.empty()) r->setPoints(std::move(points));
  return r;
}

/// A write that holds the queue until released, so the writes queued meanwhile wait (and start
/// as one group). Releasing it again does nothing.
class QueueHold {
 public:
  explicit QueueHold(korvane::DatabaseProvider& provider) {
    // The block keeps its own handle on the release: the hold may be gone while it still waits.
    provider.enqueue(platform::QueuePriority::normal,
                     [this, released = released_](platform::ManagedObjectContext&) {
                       started_.set_value();
                       released.wait();
                     });
    started_.get_future().wait();
  }
  void release() {
    std::call_once(once_, [this] { release_.set_value(); });
  }

 private:
  std::promise<void> started_;
  std::promise<void> release_;
  std::shared_future<void> released_ = release_.get_future().share();
  std::once_flag once_;
};

/// A provider over a temporary documents folder, with the app's model and a fake cloud.
class StoreFixture : public ::testing::Test {
 protected:
  StoreFixture() {
    defaults = std::make_shared<platform::UserDefaults>(documents / "standard.json");
  }
  ~StoreFixture() override {
    if (provider) provider->close();
    storage.reset();
    savedStorage.reset();
    provider.reset();
  }

  std::shared_ptr<const platform::VersionedModel> model() {
    return korvane::TrackingDataModel::make(
        {std::make_shared<korvane::InterupetedSessionMigration>(
             logger, defaults, [](const trellium::Route&) { return std::string("Default title"); }),
         std::make_shared<korvane::PointsCountMigration>()});
  }

  /// A new provider (and storages) over the same documents folder.
  void makeProvider() {
    if (provider) provider->waitUntilWritesFinished();
    provider = korvane::CoreDataProvider::create(logger, documents, model(), cloudHelper,
                                                 held.executor(), wholeReads.executor());
    auto deleted = std::make_shared<korvane::DeletedRouteRepository>(provider);
    savedStorage = std::make_shared<korvane::CoreDataStorage>(
        provider, std::make_shared<korvane::RouteRepository>(provider, "RouteInfo"),
        std::make_shared<korvane::PointRepository>(provider, "RoutePoint"), deleted, logger);
    storage = std::make_shared<korvane::CoreDataStorage>(
        provider, std::make_shared<korvane::RouteRepository>(provider, "RouteInfoInterrupted"),
        std::make_shared<korvane::PointRepository>(provider, "RoutePointInterrupted"), deleted,
        logger);
  }

  /// A synchronous load, as at a launch that needs no migration.
  void loadSynchronously(bool cloud = false) {
    if (!provider) makeProvider();
    korvane::ContatinerLoadingConfig config;
    config.isCloudEnabled = cloud;
    provider->performContainerLoading(config);
  }

  /// Runs every queued write, then whatever they posted to the main queue.
  void drain() {
    provider->waitUntilWritesFinished();
    env.runUntilIdle();
  }

  std::filesystem::path storeFile() const { return documents / "TrackedRoutes.sqlite"; }
  std::filesystem::path localFile() const { return documents / "TrackedRoutes_local.sqlite"; }

  platform::files::ScratchDirectory scratch{"korvane-trips"};
  platform::testing::TaskEnvironment env;
  const std::filesystem::path& documents = scratch.path();
  std::shared_ptr<korvane::testing_support::RecordingLogWriter> logger =
      std::make_shared<korvane::testing_support::RecordingLogWriter>();
  std::shared_ptr<platform::UserDefaults> defaults;
  std::shared_ptr<platform::FakeCloudContainer> cloud =
      std::make_shared<platform::FakeCloudContainer>();
  std::shared_ptr<korvane::CloudKitHelper> cloudHelper =
      std::make_shared<korvane::CloudKitHelper>(cloud, logger);
  HeldWork held;
  HeldWork wholeReads;  // the slices of a whole read of the store files
  std::shared_ptr<korvane::CoreDataProvider> provider;
  std::shared_ptr<korvane::CoreDataStorage> savedStorage;  // "RouteInfo" / "RoutePoint"
  std::shared_ptr<korvane::CoreDataStorage> storage;       // the trip being recorded
};

}  // namespace storage_test
