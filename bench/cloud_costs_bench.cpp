// What the cloud mirror costs beside what a store or a server holds, each against its baseline in
// the same run.
//
// CopyFirstWrite: a data folder copied (as `cp -a` or a restored backup leaves it) names itself
// anew at its first load, before its first write. Timed: the copy's load with Cloud Sync off and
// its first write (a 600-point trip saved), on a year's store (one ten-hour drive of 36,000 points
// and kYearDays - 1 copies of it a day apart, made by SQL as launch_bench makes its stores) against
// a copy of a store holding the drive alone. "x_one_trip" is the year's median over the one
// trip's; "mirror_rows" the rows the year's copy wrote into the mirror's tables.
//
// ExportMemory: a trip of 100,000 and of 1,000,000 points saved to a store with Cloud Sync on
// (mirrored to a local server, the export after the save sending it) against one with Cloud Sync
// off, each in a new store of this process. The process's anonymous memory (RssAnon) is sampled
// every 10 ms from before the save until the export after it ended ("peak_MiB", over what it was
// before) and read once the export ended ("held_MiB"); "held_over_off_MiB" is the sync-on figure
// less the off one.
//
// ImportPage: one page of an import (CloudRecordStore::fetchChanges, 1,000 records) of an
// install's trip, on a server that also holds kOtherRecords records of other installs of the same
// member and of other members (made by SQL with generate_series), against a server holding the
// trip alone, each over one connection as an import's pages are. "x_alone" is the median page
// there over the median page here; the program stops when a page's plan, as the server logged it
// (auto_explain, in an untimed first round), does not walk the index of the member's changes.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/storage/cloud_trip_keys.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "bench/wall_clock.hpp"
#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/cloud_store_mirroring.hpp"
#include "platform/cloud/pg_connection.hpp"
#include "platform/cloud/testing/postgres_test_server.hpp"
#include "platform/foundation/files.hpp"
#include "tracking/location_point_calculator.hpp"

namespace fs = std::filesystem;

namespace {

constexpr int kRounds = 5;
constexpr std::int64_t kDrivePoints = 36'000;  // ten hours at one fix a second
constexpr int kYearDays = 365;
constexpr double kDay = 86'400;
constexpr std::int64_t kOtherRecords = 3'000'000;
constexpr std::int64_t kTripRecords = 20'000;
constexpr int kPageSize = 1'000;
// Pages of a round: past the five after which PostgreSQL may plan a statement for no values.
constexpr int kPagesARound = 12;

trellium::RoutePtr drive(std::int64_t count, double begun) {
  std::vector<trellium::LocationPointPtr> points;
  points.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), begun + static_cast<double>(i), 3.0, 4.0, 5.0 + (i % 7),
        100.0 + (i % 13), platform::Coordinate2D{48.0 + i * 1e-7, 11.0 + i * 1e-7}, 0.0));
  }
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(1, 100, 10),
      std::vector<trellium::LocationPointPtr>{}, begun);
  route->setPoints(std::move(points));
  return route;
}

/// The app's store side over `folder`, Cloud Sync off, no cloud database named.
struct Store {
  std::shared_ptr<korvane::CoreDataProvider> provider;
  std::shared_ptr<korvane::CoreDataStorage> storage;

  /// `mirrored`: sets the provider's mirroring up before it loads with Cloud Sync on.
  explicit Store(const fs::path& folder,
                 const std::function<void(korvane::CoreDataProvider&)>& mirrored = {}) {
    auto model = korvane::TrackingDataModel::make(
        {std::make_shared<korvane::InterupetedSessionMigration>(nullptr, nullptr, nullptr),
         std::make_shared<korvane::PointsCountMigration>()});
    provider = korvane::CoreDataProvider::create(nullptr, folder, model, nullptr);
    if (mirrored) mirrored(*provider);
    storage = std::make_shared<korvane::CoreDataStorage>(
        provider, std::make_shared<korvane::RouteRepository>(provider, "RouteInfo"),
        std::make_shared<korvane::PointRepository>(provider, "RoutePoint"),
        std::make_shared<korvane::DeletedRouteRepository>(provider), nullptr);
    korvane::ContatinerLoadingConfig config;
    config.isCloudEnabled = static_cast<bool>(mirrored);
    provider->performContainerLoading(config);
  }
  ~Store() {
    provider->close();
    storage.reset();
    provider.reset();
  }
  void save(const trellium::Route& route) {
    storage->savePoints(route.locationPointsArray(), route.routeID());
    storage->saveRoute(route);
    provider->waitUntilWritesFinished();
  }
};

void sql(sqlite3* db, const std::string& text) {
  char* error = nullptr;
  if (sqlite3_exec(db, text.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    platform::fatalError(std::string("cloud costs bench store: ") + (error ? error : "?"));
  }
}

std::int64_t count(const fs::path& file, const std::string& query) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db, query.c_str(), -1, &s, nullptr);
  const std::int64_t n = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : -1;
  sqlite3_finalize(s);
  sqlite3_close(db);
  return n;
}

/// The rows of the mirror's own tables in the store file.
std::int64_t mirrorRows(const fs::path& file) {
  std::string sum = "SELECT 0";
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  sqlite3_stmt* s = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE "
                     "'\\_Mirror%' ESCAPE '\\'",
                     -1, &s, nullptr);
  while (sqlite3_step(s) == SQLITE_ROW) {
    sum += std::string(" + (SELECT count(*) FROM \"") +
           reinterpret_cast<const char*>(sqlite3_column_text(s, 0)) + "\")";
  }
  sqlite3_finalize(s);
  sqlite3_close(db);
  return count(file, sum);
}

/// A data folder holding one drive and `copies` copies of it, a day apart.
fs::path storeWith(const fs::path& base, const std::string& name, int copies) {
  const fs::path folder = base / name;
  fs::create_directories(folder);
  {
    Store store(folder);
    store.save(*drive(kDrivePoints, 700'000'000.0));
  }
  if (copies == 0) return folder;
  sqlite3* db = nullptr;
  sqlite3_open((folder / korvane::CoreDataProvider::kStoreFileName).c_str(), &db);
  sql(db, "BEGIN");
  sql(db,
      "CREATE TEMP TABLE days AS WITH RECURSIVE d(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM d "
      "WHERE n < " +
          std::to_string(copies) + ") SELECT n FROM d");
  // Each column as it is, the trip's key and times moved by whole days.
  for (const auto& [table, moved] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"RouteInfo", {"identifier", "creationTime"}},
           {"RoutePoint", {"routeInfo", "timestamp"}}}) {
    sqlite3_stmt* info = nullptr;
    sqlite3_prepare_v2(db, ("PRAGMA table_info(\"" + table + "\")").c_str(), -1, &info, nullptr);
    std::string columns, values;
    while (sqlite3_step(info) == SQLITE_ROW) {
      const std::string column = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
      if (column == "objectID") continue;
      const bool shift = std::find(moved.begin(), moved.end(), column) != moved.end();
      columns += (columns.empty() ? "\"" : ", \"") + column + "\"";
      values += (values.empty() ? "t.\"" : ", t.\"") + column + "\"" +
                (shift ? " + d.n * " + std::to_string(static_cast<std::int64_t>(kDay)) : "");
    }
    sqlite3_finalize(info);
    sql(db, "INSERT INTO \"" + table + "\" (" + columns + ") SELECT " + values + " FROM \"" +
                table + "\" t, days d ORDER BY d.n, t.\"objectID\"");
  }
  sql(db, "COMMIT");
  sqlite3_close(db);
  return folder;
}

/// Seconds a copy of `original` takes to load and write its first trip; the mirror rows it wrote.
std::pair<double, std::int64_t> firstWriteOfACopy(const fs::path& original, const fs::path& copy) {
  fs::remove_all(copy);
  fs::copy(original, copy, fs::copy_options::recursive);
  const fs::path file = copy / korvane::CoreDataProvider::kStoreFileName;
  const std::int64_t before = mirrorRows(file);
  ::sync();
  const auto trip = drive(600, 800'000'000.0);
  const double seconds = korvane::bench::secondsOf([&] {
    Store store(copy);
    store.save(*trip);
  });
  return {seconds, mirrorRows(file) - before};
}

void BM_CopyFirstWrite(benchmark::State& state) {
  platform::files::ScratchDirectory scratch{"korvane-copy-bench"};
  const fs::path year = storeWith(scratch.path(), "year", kYearDays - 1);
  const fs::path one = storeWith(scratch.path(), "one", 0);
  firstWriteOfACopy(one, scratch.path() / "warm");  // untimed: the first load of the program
  std::vector<double> yearTimes, oneTimes;
  std::int64_t rows = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const auto [y, written] = firstWriteOfACopy(year, scratch.path() / "year-copy");
      yearTimes.push_back(y);
      rows = written;
      oneTimes.push_back(firstWriteOfACopy(one, scratch.path() / "one-copy").first);
    }
  }
  using korvane::bench::medianOf;
  state.SetIterationTime(medianOf(yearTimes));
  state.counters["year_points"] = static_cast<double>(
      count(year / korvane::CoreDataProvider::kStoreFileName, "SELECT count(*) FROM RoutePoint"));
  state.counters["year_ms"] = medianOf(yearTimes) * 1e3;
  state.counters["one_trip_ms"] = medianOf(oneTimes) * 1e3;
  state.counters["x_one_trip"] = medianOf(yearTimes) / medianOf(oneTimes);
  state.counters["mirror_rows"] = static_cast<double>(rows);
}

BENCHMARK(BM_CopyFirstWrite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

/// The process's anonymous resident memory, in MiB.
double rssAnonMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) / 1024.0;
  }
  return 0;
}

/// The highest RssAnon while it lives, sampled every 10 ms on a thread of its own.
class PeakMemory {
 public:
  PeakMemory()
      : sampler_([this] {
          while (!done_.load()) {
            peak_ = std::max(peak_.load(), rssAnonMiB());
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
        }) {}
  double stop() {
    done_ = true;
    sampler_.join();
    return std::max(peak_.load(), rssAnonMiB());
  }

 private:
  std::atomic<bool> done_{false};
  std::atomic<double> peak_{0};
  std::thread sampler_;
};

platform::testing::PostgresTestServer& server();

/// A store over `folder` mirrored to `connection` (none: Cloud Sync off).
struct MirroredStore {
  std::shared_ptr<platform::PostgresCloudContainer> cloud;
  std::shared_ptr<platform::CloudStoreMirroring> mirror;
  std::unique_ptr<Store> store;

  MirroredStore(const fs::path& folder, const std::optional<std::string>& connection) {
    if (!connection) {
      store = std::make_unique<Store>(folder);
      return;
    }
    cloud = platform::PostgresCloudContainer::create("iCloud.bench", *connection,
                                                     [](std::function<void()> f) { f(); });
    store = std::make_unique<Store>(folder, [this](korvane::CoreDataProvider& provider) {
      provider.setMirroringFactory(
          [this, &provider](korvane::CoreDataProvider::WriteScheduler writes) {
            platform::CloudStoreMirroring::Options options;
            options.writes = std::move(writes);
            options.keys = korvane::cloudTripKeys(provider.localStoreURL());
            options.log = [](platform::LogLevel level, const std::string& line) {
              if (level >= platform::LogLevel::warning) std::cerr << line << "\n";
            };
            mirror = platform::CloudStoreMirroring::create(cloud, options);
            return mirror;
          });
    });
    finish();
  }
  ~MirroredStore() {
    if (mirror) mirror->stop();
  }
  /// Waits for a pass asked for now to end, and the writes it queued.
  void finish() {
    if (!mirror) return;
    std::promise<void> done;
    mirror->synchronize([&] { done.set_value(); });
    done.get_future().wait();
    store->provider->waitUntilWritesFinished();
  }
};

struct ExportFigures {
  double peak = 0;  // MiB over the start
  double held = 0;  // MiB over the start, once the export ended
};

ExportFigures exportMemory(const fs::path& folder, const std::optional<std::string>& connection,
                           std::int64_t points) {
  const auto trip = drive(points, 700'000'000.0);
  fs::create_directories(folder);
  MirroredStore mirrored(folder, connection);
  const double before = rssAnonMiB();
  PeakMemory peak;
  mirrored.store->save(*trip);
  mirrored.finish();
  ExportFigures figures;
  figures.held = rssAnonMiB() - before;
  figures.peak = peak.stop() - before;
  if (mirrored.mirror && mirrored.mirror->lastError()) {
    platform::fatalError("the export failed: " + *mirrored.mirror->lastError());
  }
  return figures;
}

/// The live records the account's server holds.
std::int64_t recordsOnServer(const platform::testing::PostgresTestServer::Account& account) {
  auto c = platform::pg::PgConnection::connect(
      platform::pg::ConnectionString::parse(server().superuserConnection(account.database))
          .value());
  if (!c) platform::fatalError(c.error().localizedDescription);
  auto counted = c.value()->query("SELECT count(*) FROM korvane_cloud.records WHERE NOT deleted");
  if (!counted) platform::fatalError(counted.error().localizedDescription);
  return counted->int64(0, 0);
}

void BM_ExportMemory(benchmark::State& state) {
  platform::files::ScratchDirectory scratch{"korvane-export-memory"};
  const auto account = server().createAccount("memory");
  const std::int64_t points = state.range(0);
  ExportFigures off, on;
  for (auto _ : state) {
    off = exportMemory(scratch.path() / "off", std::nullopt, points);
    on = exportMemory(scratch.path() / "on", account.connectionString, points);
  }
  if (recordsOnServer(account) != points + 1) {
    platform::fatalError("the server holds " + std::to_string(recordsOnServer(account)) +
                         " records of the trip's " + std::to_string(points + 1));
  }
  state.counters["off_peak_MiB"] = off.peak;
  state.counters["off_held_MiB"] = off.held;
  state.counters["on_peak_MiB"] = on.peak;
  state.counters["on_held_MiB"] = on.held;
  state.counters["held_over_off_MiB"] = on.held - off.held;
}

BENCHMARK(BM_ExportMemory)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

platform::testing::PostgresTestServer& server() {
  static std::unique_ptr<platform::testing::PostgresTestServer> instance = [] {
    std::string why;
    auto started = platform::testing::PostgresTestServer::startPrivate(&why);
    if (!started) platform::fatalError("No PostgreSQL: " + why);
    return started;
  }();
  return *instance;
}

/// The member's trip of kTripRecords point records by install "trip", made by SQL as its
/// mirror's saves would leave them; with `others`, first kOtherRecords records of two other
/// installs of the member and of other members.
void fillServer(const platform::testing::PostgresTestServer::Account& member, bool others) {
  const auto run = [&](const std::string& text) {
    if (auto failed = server().runAsSuperuser(text, member.database)) platform::fatalError(*failed);
  };
  const std::string fields =
      "pg_catalog.jsonb_build_object('CD_routeInfo', pg_catalog.jsonb_build_object('int', g / "
      "36000), 'CD_timestamp', pg_catalog.jsonb_build_object('date', g), 'CD_speed', "
      "pg_catalog.jsonb_build_object('double', 5.5), 'CD_latitude', "
      "pg_catalog.jsonb_build_object('double', 48 + g * 1e-7), 'CD_longitude', "
      "pg_catalog.jsonb_build_object('double', 11 + g * 1e-7))";
  const auto insert = [&](const std::string& owner, const std::string& install, std::int64_t from,
                          std::int64_t to) {
    run("INSERT INTO korvane_cloud.records (owner, zone, record_name, record_type, fields, "
        "created_at, modified_at, change_tag, modified_by, deleted) SELECT '" +
        owner + "', 'com.apple.coredata.cloudkit.zone', '" + install +
        ".RoutePoint.' || pg_catalog.lpad(g::text, 16, '0'), 'CD_RoutePoint', " + fields +
        ", pg_catalog.now(), pg_catalog.now(), 'tag.' || g, '" + install +
        "', false FROM pg_catalog.generate_series(" + std::to_string(from) + ", " +
        std::to_string(to) + ") AS g");
  };
  if (others) {
    // Two earlier installs of the member, then other members' records, interleaved in sequence.
    const std::int64_t each = kOtherRecords / 4;
    insert(member.role, "earlier1", 1, each);
    insert(member.role, "earlier2", 1, each);
    for (int m = 0; m < 2; ++m) {
      const auto other = server().createAccount("other");
      insert(other.role, "theirs", 1, each);
    }
  }
  insert(member.role, "trip", 1, kTripRecords);
  run("VACUUM ANALYZE korvane_cloud.records");
}

/// Logs the plan of every statement the server runs from now on (auto_explain), or no more.
void explainEveryStatement(bool on) {
  const std::vector<std::string> statements =
      on ? std::vector<std::string>{"LOAD 'auto_explain'",
                                    "ALTER SYSTEM SET session_preload_libraries = 'auto_explain'",
                                    "ALTER SYSTEM SET auto_explain.log_min_duration = 0"}
         : std::vector<std::string>{"ALTER SYSTEM RESET session_preload_libraries",
                                    "ALTER SYSTEM RESET auto_explain.log_min_duration"};
  for (const auto& statement : statements) {
    if (auto failed = server().runAsSuperuser(statement)) platform::fatalError(*failed);
  }
  if (auto failed = server().runAsSuperuser("SELECT pg_catalog.pg_reload_conf()")) {
    platform::fatalError(*failed);
  }
}

std::string serverLog() {
  std::ifstream log(server().folder() / "server.log");
  return std::string(std::istreambuf_iterator<char>(log), {});
}

void BM_ImportPage(benchmark::State& state) {
  auto crowded = server().createAccount("crowded");
  auto alone = server().createAccount("alone");
  fillServer(crowded, true);
  fillServer(alone, false);
  // Each account's pages come over one connection, as an import's do, from the member's first
  // change on: the earlier installs' records come first.
  platform::CloudRecordStore crowdedRecords(
      platform::pg::ConnectionString::parse(crowded.connectionString).value());
  platform::CloudRecordStore aloneRecords(
      platform::pg::ConnectionString::parse(alone.connectionString).value());
  const auto pageTimes = [](platform::CloudRecordStore& records) {
    std::vector<double> times;
    std::int64_t token = 0;
    for (int page = 0; page < kPagesARound; ++page) {
      platform::CloudResult<platform::RecordChanges> changes = platform::CloudError{};
      times.push_back(korvane::bench::secondsOf([&] {
        changes = records.fetchChanges("com.apple.coredata.cloudkit.zone", token, kPageSize,
                                       std::string("this-install"));
      }));
      if (!changes || changes->records.size() != static_cast<std::size_t>(kPageSize)) {
        platform::fatalError("a page of the import came short");
      }
      token = changes->token;
    }
    return times;
  };
  // Untimed: every page's plan, as the server ran it, walks the member's changes from the token.
  explainEveryStatement(true);
  const std::size_t logged = serverLog().size();
  pageTimes(crowdedRecords);
  pageTimes(aloneRecords);
  explainEveryStatement(false);
  const std::string plans = serverLog().substr(logged);
  if (plans.find("Index Scan using records_changes on records") == std::string::npos ||
      plans.find("Bitmap Heap Scan on records") != std::string::npos ||
      plans.find("Seq Scan on records") != std::string::npos) {
    platform::fatalError("a page does not walk the member's changes:\n" + plans);
  }
  std::vector<double> crowdedTimes, aloneTimes;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      for (double t : pageTimes(crowdedRecords)) crowdedTimes.push_back(t);
      for (double t : pageTimes(aloneRecords)) aloneTimes.push_back(t);
    }
  }
  using korvane::bench::medianOf;
  state.SetIterationTime(medianOf(crowdedTimes));
  state.counters["crowded_ms"] = medianOf(crowdedTimes) * 1e3;
  state.counters["alone_ms"] = medianOf(aloneTimes) * 1e3;
  state.counters["x_alone"] = medianOf(crowdedTimes) / medianOf(aloneTimes);
  state.counters["others"] = static_cast<double>(kOtherRecords);
}

BENCHMARK(BM_ImportPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
