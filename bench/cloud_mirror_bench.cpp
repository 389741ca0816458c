// The cloud mirror against the plainest fast libpq program loading the same rows, at 10,000,
// 100,000 and 1,000,000 points.
//
// Export: a trip of N points saved to a mirrored trip store and sent to the private cloud database
// by the mirror (history read, records made, batches saved with their change checks), timed from
// the save on: the save's first commit starts a mirror pass, so the timer runs before the first
// byte goes out, and stops when a pass asked for after the save has ended. "save_ms" is the
// store's own save within that time (the mirror's first batches go out meanwhile).
// Import: a second install taking the same trip in (pages fetched, rows written to its store);
// its rows are counted afterwards, untimed, and a round whose second install does not hold the
// whole trip stops the program.
// Bare: one libpq connection loading N rows of the same typed JSON fields with COPY in one
// transaction into a table of the records' columns, key and change index. Everything runs against
// a throwaway server of its own on a Unix socket, with its disk syncs on as a production server
// runs. Each size runs kRounds rounds; a round runs the bare program and the mirror's export and
// import, which of the two first alternating, so a change in the machine's load meets both
// alike. Each timed part starts from a settled server and disk (settle()), and one untimed round
// goes first, so neither side pays for the other's writes or for warming the server. The figures
// are medians of the rounds: "x_copy", how many times the bare program's time the mirror's is,
// and "us_per_point", which stays the same across sizes when the work grows with the rows alone;
// "bare_spread" is the bare program's slowest round over its quickest.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/cloud_arrival_limits.hpp"
#include "app/storage/cloud_trip_keys.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "bench/wall_clock.hpp"
#include "platform/cloud/cloud_store_mirroring.hpp"
#include "platform/cloud/testing/postgres_test_server.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/uuid.hpp"
#include "platform/store/managed_object_context.hpp"
#include "tracking/location_point_calculator.hpp"

namespace {

// Rounds of each size; their medians are reported.
constexpr int kRounds = 5;
// Points of the untimed first round.
constexpr std::int64_t kWarmUpPoints = 10'000;

platform::testing::PostgresTestServer& server() {
  static std::unique_ptr<platform::testing::PostgresTestServer> instance = [] {
    std::string why;
    auto started = platform::testing::PostgresTestServer::startPrivate(
        &why, platform::testing::PostgresTestServer::Durability::synced);
    if (!started) platform::fatalError("No PostgreSQL: " + why);
    return started;
  }();
  return *instance;
}

/// Writes out what the parts before left to write: the server's dirty pages (a checkpoint that
/// the part before started, or the pages it left in the server's buffers, would otherwise be
/// written during the next part, whichever side it is) and the kernel's (the mirror's store, just
/// saved, and the server's files). Called before every timed part, untimed.
void settle() {
  if (auto failed = server().runAsSuperuser("CHECKPOINT")) platform::fatalError(*failed);
  ::sync();
}

trellium::RoutePtr trip(std::int64_t count) {
  std::vector<trellium::LocationPointPtr> points;
  points.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), 1000.0 + i, 3.0, 4.0, 5.0 + (i % 7), 100.0 + (i % 13),
        platform::Coordinate2D{48.0 + i * 1e-7, 11.0 + i * 1e-7}, 0.0));
  }
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
      std::make_shared<trellium::RouteTimeInfo>(1, 100, 10),
      std::vector<trellium::LocationPointPtr>{}, 1000.0);
  route->setPoints(std::move(points));
  return route;
}

/// One install with cloud on, mirrored to `connection`.
struct Install {
  platform::files::ScratchDirectory scratch{"korvane-bench"};
  const std::filesystem::path& folder = scratch.path();
  std::shared_ptr<platform::PostgresCloudContainer> cloud;
  std::shared_ptr<platform::CloudStoreMirroring> mirror;
  std::shared_ptr<korvane::CoreDataProvider> provider;
  std::shared_ptr<korvane::CoreDataStorage> storage;

  explicit Install(const std::string& connection) {
    cloud = platform::PostgresCloudContainer::create("iCloud.bench", connection,
                                                     [](std::function<void()> f) { f(); });
    auto model = korvane::TrackingDataModel::make(
        {std::make_shared<korvane::InterupetedSessionMigration>(nullptr, nullptr, nullptr),
         std::make_shared<korvane::PointsCountMigration>()});
    provider = korvane::CoreDataProvider::create(nullptr, folder, model, nullptr);
    provider->setMirroringFactory([this](korvane::CoreDataProvider::WriteScheduler writes) {
      platform::CloudStoreMirroring::Options options;
      options.writes = std::move(writes);
      options.limits = korvane::cloudArrivalLimits();  // what the app holds arrivals to
      options.keys = korvane::cloudTripKeys(provider->localStoreURL());
      mirror = platform::CloudStoreMirroring::create(cloud, options);
      return mirror;
    });
    storage = std::make_shared<korvane::CoreDataStorage>(
        provider, std::make_shared<korvane::RouteRepository>(provider, "RouteInfo"),
        std::make_shared<korvane::PointRepository>(provider, "RoutePoint"),
        std::make_shared<korvane::DeletedRouteRepository>(provider), nullptr);
    korvane::ContatinerLoadingConfig config;
    config.isCloudEnabled = true;
    provider->performContainerLoading(config);
    sync();
  }
  ~Install() {
    mirror->stop();
    provider->close();
    storage.reset();
    provider.reset();
  }
  /// Stores `route`, as the saved-routes service does.
  void saveTrip(const trellium::Route& route) {
    storage->savePoints(route.locationPointsArray(), route.routeID());
    storage->saveRoute(route);
    provider->waitUntilWritesFinished();
  }
  /// The rows of `entity` in this install's store.
  std::size_t rows(const std::string& entity) {
    auto counted = provider->viewContext()->count(platform::FetchRequest(entity));
    if (!counted)
      platform::fatalError("cannot count " + entity + ": " + counted.error().description);
    return counted.value();
  }
  /// One mirror pass to its end, and the writes it queued.
  void sync() {
    std::promise<void> done;
    mirror->synchronize([&] { done.set_value(); });
    done.get_future().wait();
    provider->waitUntilWritesFinished();
  }
};

void run(PGconn* c, const char* sql) {
  PGresult* r = PQexec(c, sql);
  if (PQresultStatus(r) != PGRES_COMMAND_OK) platform::fatalError(PQerrorMessage(c));
  PQclear(r);
}

void appendNumber(std::string& out, double value) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  out.append(text, end);
}

/// The point's record as one COPY line of the records' columns after the owner: a name of the
/// mirror's form in creation order, the same nine typed fields, a change tag of the
/// batch-and-place form the server makes.
void appendBareRow(std::string& out, const std::string& batchID, std::int64_t i) {
  char name[48];
  std::snprintf(name, sizeof name, "0123456789ABCDEF.RoutePoint.%016llX",
                static_cast<unsigned long long>(i));
  out += "mirror\t";
  out += name;
  out += "\tCD_RoutePoint\t{\"CD_routeInfo\": {\"int\": 1000}, \"CD_timestamp\": {\"date\": ";
  appendNumber(out, 1000.0 + static_cast<double>(i));
  out += "}, \"CD_pointType\": {\"int\": 0}, \"CD_speed\": {\"double\": ";
  appendNumber(out, 5.0 + static_cast<double>(i % 7));
  out += "}, \"CD_latitude\": {\"double\": ";
  appendNumber(out, 48.0 + static_cast<double>(i) * 1e-7);
  out += "}, \"CD_longitude\": {\"double\": ";
  appendNumber(out, 11.0 + static_cast<double>(i) * 1e-7);
  out += "}, \"CD_altitude\": {\"double\": ";
  appendNumber(out, 100.0 + static_cast<double>(i % 13));
  out += "}, \"CD_horizontalAccuracy\": {\"double\": 4}, \"CD_verticalAccuracy\": {\"double\": 3}}";
  out += "\t2001-01-01 00:16:40+00\t2001-01-01 00:16:40+00\t";
  out += batchID;
  out += '.';
  out += std::to_string(i % 400 + 1);
  out += "\tbare\tf\t";
  out += std::to_string(i + 1);
  out += '\n';
}

/// Seconds the bare program takes to load `points` rows.
double bareCopy(std::int64_t points) {
  auto account = server().createAccount("bare");
  PGconn* c = PQconnectdb(account.connectionString.c_str());
  if (PQstatus(c) != CONNECTION_OK) platform::fatalError(PQerrorMessage(c));
  // The records' columns, key and change index, without row-level security or notices.
  run(c,
      "CREATE TABLE points (owner name NOT NULL DEFAULT current_user, zone text NOT NULL, "
      "record_name text NOT NULL, record_type text NOT NULL, fields jsonb NOT NULL, "
      "created_at timestamptz NOT NULL, modified_at timestamptz NOT NULL, "
      "change_tag text NOT NULL, modified_by text NOT NULL, deleted boolean NOT NULL, "
      "change_seq bigint NOT NULL, PRIMARY KEY (owner, zone, record_name))");
  run(c, "CREATE INDEX ON points (owner, change_seq)");
  const std::string batchID = platform::makeUUIDString();
  settle();
  const double seconds = korvane::bench::secondsOf([&] {
    run(c, "BEGIN");
    PGresult* copy =
        PQexec(c,
               "COPY points (zone, record_name, record_type, fields, created_at, "
               "modified_at, change_tag, modified_by, deleted, change_seq) FROM STDIN");
    if (PQresultStatus(copy) != PGRES_COPY_IN) platform::fatalError(PQerrorMessage(c));
    PQclear(copy);
    std::string chunk;
    for (std::int64_t i = 0; i < points; ++i) {
      appendBareRow(chunk, batchID, i);
      if (chunk.size() > (1 << 16) || i + 1 == points) {
        if (PQputCopyData(c, chunk.data(), static_cast<int>(chunk.size())) != 1)
          platform::fatalError(PQerrorMessage(c));
        chunk.clear();
      }
    }
    PQputCopyEnd(c, nullptr);
    PGresult* copied = PQgetResult(c);
    if (PQresultStatus(copied) != PGRES_COMMAND_OK) platform::fatalError(PQerrorMessage(c));
    PQclear(copied);
    while (PGresult* rest = PQgetResult(c)) PQclear(rest);
    run(c, "COMMIT");
  });
  PQfinish(c);
  return seconds;
}

struct MirrorTimes {
  double saved = 0;
  double exported = 0;
  double imported = 0;
};

/// Seconds a trip of `points` points takes to be saved and sent by the mirror, of them the save's,
/// and the seconds a second install takes to take it in.
MirrorTimes mirrorPass(std::int64_t points) {
  auto account = server().createAccount("mirror");
  const auto route = trip(points);
  MirrorTimes times;
  {
    Install a(account.connectionString);
    settle();
    times.exported = korvane::bench::secondsOf([&] {
      times.saved = korvane::bench::secondsOf([&] { a.saveTrip(*route); });
      a.sync();
    });
  }
  settle();
  std::optional<Install> b;
  times.imported = korvane::bench::secondsOf([&] {
    b.emplace(account.connectionString);  // loads, then takes the trip in
  });
  const std::size_t arrived = b->rows("RoutePoint");
  const std::size_t headers = b->rows("RouteInfo");
  if (arrived != static_cast<std::size_t>(points) || headers != 1) {
    platform::fatalError("the second install holds " + std::to_string(headers) + " trips and " +
                         std::to_string(arrived) + " points of " + std::to_string(points));
  }
  return times;
}

void BM_MirrorAgainstBareCopy(benchmark::State& state) {
  const std::int64_t points = state.range(0);
  // The first round of the program starts the server and fills its caches and the machine's:
  // it runs untimed, at the smallest size, so that neither side of a first measured round
  // pays for it.
  static const bool warmed = [] {
    bareCopy(kWarmUpPoints);
    mirrorPass(kWarmUpPoints);
    return true;
  }();
  (void)warmed;
  std::vector<double> bare, saved, exported, imported;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      const bool bareFirst = round % 2 == 0;
      if (bareFirst) bare.push_back(bareCopy(points));
      const MirrorTimes mirror = mirrorPass(points);
      saved.push_back(mirror.saved);
      exported.push_back(mirror.exported);
      imported.push_back(mirror.imported);
      if (!bareFirst) bare.push_back(bareCopy(points));
    }
  }
  using korvane::bench::medianOf;
  const double perPoint = 1e6 / static_cast<double>(points);
  state.SetIterationTime(medianOf(exported));
  state.counters["bare_ms"] = medianOf(bare) * 1e3;
  state.counters["bare_spread"] =
      *std::max_element(bare.begin(), bare.end()) / *std::min_element(bare.begin(), bare.end());
  state.counters["save_ms"] = medianOf(saved) * 1e3;
  state.counters["export_x_copy"] = medianOf(exported) / medianOf(bare);
  state.counters["export_us_per_point"] = medianOf(exported) * perPoint;
  state.counters["import_x_copy"] = medianOf(imported) / medianOf(bare);
  state.counters["import_us_per_point"] = medianOf(imported) * perPoint;
}

// One iteration of kRounds rounds a size; the million points take minutes a round.
BENCHMARK(BM_MirrorAgainstBareCopy)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
