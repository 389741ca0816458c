// The trip store against the plainest SQLite program doing the same rows.
//
// Writes: 100,000 points, one queued write per point as the recorder makes them (each its own
// transaction), against a bare program inserting the same rows with one prepared statement,
// each row its own transaction; both on a WAL file with synchronous=FULL. Reads: a
// 100,000-point trip read back as a Route (points translated, statistics recomputed) against a
// bare SELECT of the same rows into structs. Bare benchmarks run first; ours report their rate
// and "x_bare", how many times slower than the bare program they are.
//
// Files go to $KORVANE_BENCH_DIR when set (e.g. /dev/shm to leave the disk's fsync out), else
// the system's temporary folder.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "tracking/location_point_calculator.hpp"

namespace {

constexpr int kPoints = 100000;
double bareWriteRate = 0;  // points per second, set by the bare benchmark that runs first
double bareReadRate = 0;

std::filesystem::path freshFolder() {
  const char* base = std::getenv("KORVANE_BENCH_DIR");
  std::string pattern =
      ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
       "korvane-bench-XXXXXX")
          .string();
  return mkdtemp(pattern.data());
}

trellium::LocationPointPtr pointAt(int i) {
  return std::make_shared<trellium::LocationPoint>(
      trellium::PointType::moving(), 1000.0 + i, 3.0, 4.0, 5.0 + (i % 7), 100.0 + (i % 13),
      platform::Coordinate2D{48.0 + i * 1e-5, 11.0 + i * 1e-5}, 0.0);
}

struct Store {
  std::filesystem::path folder = freshFolder();
  std::shared_ptr<korvane::CoreDataProvider> provider;
  std::shared_ptr<korvane::CoreDataStorage> storage;

  Store() {
    auto model = korvane::TrackingDataModel::make(
        {std::make_shared<korvane::InterupetedSessionMigration>(nullptr, nullptr, nullptr),
         std::make_shared<korvane::PointsCountMigration>()});
    provider = korvane::CoreDataProvider::create(nullptr, folder, model, nullptr);
    storage = std::make_shared<korvane::CoreDataStorage>(
        provider, std::make_shared<korvane::RouteRepository>(provider, "RouteInfoInterrupted"),
        std::make_shared<korvane::PointRepository>(provider, "RoutePointInterrupted"),
        std::make_shared<korvane::DeletedRouteRepository>(provider), nullptr);
    provider->performContainerLoading(korvane::ContatinerLoadingConfig{});
  }
  ~Store() {
    provider->waitUntilWritesFinished();
    storage.reset();
    provider.reset();
    std::filesystem::remove_all(folder);
  }
};

/// The bare program: the same table layout, one prepared statement.
struct BareStore {
  std::filesystem::path folder = freshFolder();
  sqlite3* db = nullptr;
  BareStore() {
    sqlite3_open((folder / "bare.sqlite").c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE RoutePoint (objectID INTEGER PRIMARY KEY, routeInfo INTEGER, timestamp REAL,"
        " pointType INTEGER, speed REAL, latitude REAL, longitude REAL, altitude REAL,"
        " horizontalAccuracy REAL, verticalAccuracy REAL);"
        "CREATE INDEX RoutePoint_routeInfo ON RoutePoint (routeInfo);",
        nullptr, nullptr, nullptr);
  }
  ~BareStore() {
    sqlite3_close(db);
    std::filesystem::remove_all(folder);
  }
  void insertAll() {
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO RoutePoint VALUES (NULL, ?, ?, ?, ?, ?, ?, ?, ?, ?)", -1,
                       &insert, nullptr);
    for (int i = 0; i < kPoints; ++i) {
      auto p = pointAt(i);
      sqlite3_bind_int64(insert, 1, 1000);
      sqlite3_bind_double(insert, 2, p->timestamp());
      sqlite3_bind_int64(insert, 3, 0);
      sqlite3_bind_double(insert, 4, p->speed());
      sqlite3_bind_double(insert, 5, p->coordinate().latitude);
      sqlite3_bind_double(insert, 6, p->coordinate().longitude);
      sqlite3_bind_double(insert, 7, p->altitude());
      sqlite3_bind_double(insert, 8, p->horizontalAccuracy());
      sqlite3_bind_double(insert, 9, p->verticalAccuracy());
      sqlite3_step(insert);  // its own transaction, as each of the recorder's writes
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
};

void report(benchmark::State& state, double seconds, double bareRate, double* keep) {
  double rate = kPoints / seconds;
  state.counters["points_per_second"] = rate;
  if (keep) *keep = rate;
  if (bareRate > 0) state.counters["x_bare"] = bareRate / rate;
}

void BM_BareSqliteWrites(benchmark::State& state) {
  for (auto _ : state) {
    BareStore bare;
    auto start = std::chrono::steady_clock::now();
    bare.insertAll();
    report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           0, &bareWriteRate);
  }
}

void BM_StoreWritesOnePointPerWrite(benchmark::State& state) {
  for (auto _ : state) {
    Store store;
    std::vector<trellium::LocationPointPtr> points;
    for (int i = 0; i < kPoints; ++i) points.push_back(pointAt(i));
    auto start = std::chrono::steady_clock::now();
    for (const auto& p : points) store.storage->savePoints({p}, 1000);
    store.provider->waitUntilWritesFinished();
    report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           bareWriteRate, nullptr);
  }
}

void BM_BareSqliteReadTrip(benchmark::State& state) {
  BareStore bare;
  bare.insertAll();
  struct Row {
    double t, speed, lat, lon, alt, h, v;
    std::int64_t kind;
  };
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(
        bare.db,
        "SELECT timestamp, pointType, speed, latitude, longitude, altitude, horizontalAccuracy,"
        " verticalAccuracy FROM RoutePoint WHERE routeInfo = ? ORDER BY timestamp",
        -1, &select, nullptr);
    sqlite3_bind_int64(select, 1, 1000);
    std::vector<Row> rows;
    while (sqlite3_step(select) == SQLITE_ROW) {
      rows.push_back({sqlite3_column_double(select, 0), sqlite3_column_double(select, 2),
                      sqlite3_column_double(select, 3), sqlite3_column_double(select, 4),
                      sqlite3_column_double(select, 5), sqlite3_column_double(select, 6),
                      sqlite3_column_double(select, 7), sqlite3_column_int64(select, 1)});
    }
    sqlite3_finalize(select);
    benchmark::DoNotOptimize(rows.data());
    report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           0, &bareReadRate);
  }
}

void BM_StoreReadTrip(benchmark::State& state) {
  Store store;
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < kPoints; ++i) points.push_back(pointAt(i));
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(), points, 1000.0);
  store.storage->saveRoute(*route);
  store.storage->savePoints(points, route->routeID());  // one write for the setup
  store.provider->waitUntilWritesFinished();
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto read = store.storage->route(route->routeID(), korvane::WithPoints::yes);
    benchmark::DoNotOptimize(read.get());
    if (!read || read->locationPointsArray().size() != static_cast<std::size_t>(kPoints)) {
      state.SkipWithError("the trip did not read back whole");
    }
    report(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
           bareReadRate, nullptr);
  }
}

}  // namespace

BENCHMARK(BM_BareSqliteWrites)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreWritesOnePointPerWrite)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_BareSqliteReadTrip)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StoreReadTrip)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
