// The cloud mirror against the plainest libpq program doing the same rows.
//
// Export: a saved trip of 10,000 points in a mirrored trip store, sent to the private cloud
// database by the mirror (history read, records made, batches saved with their change checks).
// Import: a second install taking the same trip in (pages fetched, rows written to its store).
// Bare: one libpq connection inserting the same 10,000 rows (the same typed JSON fields) with a
// prepared statement in one transaction. Both run against a throwaway server of their own on a
// Unix socket; the bare benchmark runs first and ours report "x_bare", how many times slower.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/cloud/cloud_store_mirroring.hpp"
#include "platform/cloud/testing/postgres_test_server.hpp"
#include "platform/foundation/files.hpp"
#include "tracking/location_point_calculator.hpp"

namespace {

constexpr int kPoints = 10000;
double bareRate = 0;  // points per second, set by the bare benchmark that runs first

platform::testing::PostgresTestServer& server() {
  static std::unique_ptr<platform::testing::PostgresTestServer> instance = [] {
    std::string why;
    auto started = platform::testing::PostgresTestServer::startPrivate(&why);
    if (!started) platform::fatalError("No PostgreSQL: " + why);
    return started;
  }();
  return *instance;
}

trellium::RoutePtr trip() {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < kPoints; ++i) {
    points.push_back(std::make_shared<trellium::LocationPoint>(
        trellium::PointType::moving(), 1000.0 + i, 3.0, 4.0, 5.0 + (i % 7), 100.0 + (i % 13),
        platform::Coordinate2D{48.0 + i * 1e-5, 11.0 + i * 1e-5}, 0.0));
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
  /// Stores the 10,000-point trip, as the saved-routes service does.
  void saveTrip() {
    auto route = trip();
    storage->savePoints(route->locationPointsArray(), route->routeID());
    storage->saveRoute(*route);
    provider->waitUntilWritesFinished();
  }
  /// One mirror pass to its end, and the writes it queued.
  void sync() {
    std::promise<void> done;
    mirror->synchronize([&] { done.set_value(); });
    done.get_future().wait();
    provider->waitUntilWritesFinished();
  }
};

void report(benchmark::State& state, double seconds, double* keep) {
  const double rate = kPoints / seconds;
  state.counters["points_per_second"] = rate;
  if (keep) *keep = rate;
  if (!keep && bareRate > 0) state.counters["x_bare"] = bareRate / rate;
}

double since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_BareLibpqInsertOneTransaction(benchmark::State& state) {
  for (auto _ : state) {
    auto account = server().createAccount("bare");
    auto target = platform::pg::ConnectionString::parse(account.connectionString).value();
    auto c = std::move(platform::pg::PgConnection::connect(target).value());
    (void)c->execute(
        "CREATE TABLE points (name text PRIMARY KEY, type text, fields jsonb, modified "
        "timestamptz, device text, seq bigint)");
    const std::string insert =
        "INSERT INTO points VALUES ($1, 'CD_RoutePoint', $2::jsonb, now(), 'bare', $3::bigint)";
    auto start = std::chrono::steady_clock::now();
    (void)c->execute("BEGIN");
    for (int i = 0; i < kPoints; ++i) {
      const std::string fields = "{\"CD_routeInfo\":{\"int\":1000},\"CD_timestamp\":{\"date\":" +
                                 std::to_string(1000.0 + i) + "},\"CD_latitude\":{\"double\":" +
                                 std::to_string(48.0 + i * 1e-5) + "}}";
      (void)c->query(insert, {"p" + std::to_string(i), fields, std::to_string(i)});
    }
    (void)c->execute("COMMIT");
    report(state, since(start), &bareRate);
  }
}

void BM_MirrorExport(benchmark::State& state) {
  for (auto _ : state) {
    auto account = server().createAccount("export");
    Install a(account.connectionString);
    a.saveTrip();
    auto start = std::chrono::steady_clock::now();
    a.sync();
    report(state, since(start), nullptr);
  }
}

void BM_MirrorImport(benchmark::State& state) {
  for (auto _ : state) {
    auto account = server().createAccount("import");
    {
      Install a(account.connectionString);
      a.saveTrip();
      a.sync();
    }
    auto start = std::chrono::steady_clock::now();
    Install b(account.connectionString);  // loads, then takes the trip in
    report(state, since(start), nullptr);
  }
}

BENCHMARK(BM_BareLibpqInsertOneTransaction)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MirrorExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_MirrorImport)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
