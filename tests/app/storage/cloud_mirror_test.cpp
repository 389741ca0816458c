// Two installs (two data folders) share saved trips through one private cloud database: the
// saved-routes service of each, over its own store, mirrored to the same account.

#include <gtest/gtest.h>

#include <set>
#include <sstream>

#include "app/storage/cloud_arrival_limits.hpp"
#include "app/storage/cloud_trip_keys.hpp"
#include "app/storage/point_repository.hpp"
#include "app/storage/route_repository.hpp"
#include "platform/cloud/cloud_notification.hpp"
#include "platform/cloud/cloud_record_store.hpp"
#include "platform/cloud/cloud_store_mirroring.hpp"
#include "platform/cloud/record_name.hpp"
#include "platform/foundation/files.hpp"
#include "tests/app/storage/saved_routes_fakes.hpp"
#include "tests/app/storage/storage_test_support.hpp"
#include "tests/platform/cloud/cloud_test_support.hpp"

namespace korvane {
namespace {

using platform::cloud_test::Inbox;
using platform::cloud_test::runAsMember;

/// What an install's application delegate does with a cloud-database push.
enum class PushHandling { rereadTrips, countOnly };

/// One install of the app's store side, with what the application delegate does on a push.
class Install {
 public:
  /// With no connection, no cloud database is named: nothing syncs.
  Install(platform::testing::TaskEnvironment& env, const std::optional<std::string>& connection,
          std::filesystem::path documents, PushHandling handling = PushHandling::rereadTrips)
      : env_(env), documents_(std::move(documents)) {
    std::filesystem::create_directories(documents_);
    defaults_ = std::make_shared<platform::UserDefaults>(documents_ / "standard.json");
    cloud_ = platform::PostgresCloudContainer::create(
        CoreDataProvider::kCloudContainerIdentifier, connection,
        [answers = answers_](std::function<void()> answer) { answers->push(std::move(answer)); });
    cloud_->setRemoteNotificationHandler([this, handling](const platform::json::Json& payload) {
      // The application delegate: only a cloud-database push re-reads the trips.
      if (service && platform::CloudNotification::fromRemoteNotification(payload)) {
        ++pushes;
        if (handling == PushHandling::rereadTrips) service->updateRoutes();
      }
    });
  }
  ~Install() { close(); }

  void open(bool cloudOn) {
    auto model = TrackingDataModel::make(
        {std::make_shared<InterupetedSessionMigration>(
             logger, defaults_, [](const trellium::Route&) { return std::string("Trip"); }),
         std::make_shared<PointsCountMigration>()});
    provider = CoreDataProvider::create(logger, documents_, model,
                                        std::make_shared<CloudKitHelper>(cloud_, logger),
                                        [](std::function<void()> work) { work(); });
    provider->setMirroringFactory([this](CoreDataProvider::WriteScheduler writes) {
      platform::CloudStoreMirroring::Options options;
      options.writes = std::move(writes);
      options.batchSize = 40;    // a trip of a few hundred points spans several batches
      options.historyPage = 50;  // and its history several pages
      options.pageSize = 64;
      options.notifications = &notifications;
      options.keys = cloudTripKeys(provider->localStoreURL());
      options.limits = limits;
      options.log = [logger = logger](platform::LogLevel level, const std::string& line) {
        logger->write(level >= platform::LogLevel::warning ? trellium::LogPriority::warning
                                                           : trellium::LogPriority::info,
                      line);
      };
      auto mirror = platform::CloudStoreMirroring::create(cloud_, options);
      mirror_ = mirror;  // the store's container holds it; switched off, it goes
      return mirror;
    });
    auto points = std::make_shared<PointRepository>(provider, TrackingDataModel::kRoutePoint);
    storage = std::make_shared<CoreDataStorage>(
        provider, std::make_shared<RouteRepository>(provider, TrackingDataModel::kRouteInfo),
        points, std::make_shared<DeletedRouteRepository>(provider), logger);
    service =
        SavedRoutesService::create(storage, provider, previews, analytics, logger, env_.runLoop(),
                                   [](std::function<void()> work) { work(); });
    service->observeRemoteChanges(notifications);
    mergesSubscription = service->addObserver(merges);
    ContatinerLoadingConfig config;
    config.isCloudEnabled = cloudOn;
    provider->performContainerLoading(config);
    service->reloadRoutes();
    settle();
  }

  void close() {
    if (!provider) return;
    settle();
    if (auto mirror = mirror_.lock()) mirror->stop();
    provider->close();
    service.reset();
    storage.reset();
    provider.reset();
  }

  /// Runs every queued write, then a mirror pass to its end (when mirrored), then what came back.
  void settle() {
    provider->waitUntilWritesFinished();
    if (auto mirror = mirror_.lock()) {
      // A pass takes long on a loaded machine under the sanitizers; only a hang ends the wait. The
      // inbox outlives a wait that gave up, so a late pass has somewhere to say so.
      auto done = std::make_shared<Inbox<bool>>();
      mirror->synchronize([done] { done->push(true); });
      EXPECT_TRUE(done->pop(std::chrono::minutes(3)));
      provider->waitUntilWritesFinished();
    }
    while (auto answer = answers_->pop(std::chrono::seconds(0))) (*answer)();
    env_.runUntilIdle();
  }

  /// Runs answers (pushes among them) as the main queue would, until `done` or 30 s pass.
  bool waitFor(const std::function<bool()>& done) {
    for (int turns = 0; !done(); ++turns) {
      auto answer = answers_->pop(std::chrono::seconds(1));
      if (answer) (*answer)();
      provider->waitUntilWritesFinished();
      env_.runUntilIdle();
      if (turns > 30) return false;
    }
    return true;
  }

  bool isListening() { return cloud_->isListening(); }
  /// The mirror, while the store's container holds it.
  std::shared_ptr<platform::CloudStoreMirroring> mirror() const { return mirror_.lock(); }

  trellium::RoutePtr listed(std::uint64_t id) {
    for (const auto& r : service->routes()) {
      if (r->routeID() == id) return r;
    }
    return nullptr;
  }

  // What the store holds of what arrives; none by default, as the fixtures' points are made up.
  std::vector<platform::AttributeLimit> limits;
  std::shared_ptr<korvane::testing_support::RecordingLogWriter> logger =
      std::make_shared<korvane::testing_support::RecordingLogWriter>();
  std::shared_ptr<FakePreviews> previews = std::make_shared<FakePreviews>();
  std::shared_ptr<FakeAnalytics> analytics = std::make_shared<FakeAnalytics>();
  std::shared_ptr<CoreDataProvider> provider;
  std::shared_ptr<CoreDataStorage> storage;
  std::shared_ptr<SavedRoutesService> service;
  int pushes = 0;
  // Where the mirror posts its remote-change notices, as the app's center is.
  platform::NotificationCenter notifications;
  int merged = 0;  // savedRoutesDidMerge() heard
  std::shared_ptr<SavedRoutesMergeListener> merges =
      std::make_shared<SavedRoutesMergeListener>([this] { ++merged; });
  platform::Subscription mergesSubscription;

 private:
  platform::testing::TaskEnvironment& env_;
  std::filesystem::path documents_;
  std::shared_ptr<platform::UserDefaults> defaults_;
  std::shared_ptr<platform::PostgresCloudContainer> cloud_;
  std::weak_ptr<platform::CloudStoreMirroring> mirror_;
  // Shared with the container: a push still on its way when this install is gone lands in an
  // inbox nobody reads.
  std::shared_ptr<Inbox<std::function<void()>>> answers_ =
      std::make_shared<Inbox<std::function<void()>>>();
};

/// A record left on the server by hand, as the account's owner could in psql: what an older app,
/// a mistake or a copy of another install's data leaves there.
platform::CloudRecord madeByHand(const std::string& entity, const std::string& name,
                                 platform::CloudFields fields) {
  platform::CloudRecord record;
  record.recordType = "CD_" + entity;
  record.recordName = name;
  record.fields = std::move(fields);
  record.modificationDate = platform::Date{700000900};
  record.modifiedByDevice = "by-hand";
  return record;
}

void saveOnServer(const std::string& connection, std::vector<platform::CloudRecord> records) {
  platform::CloudRecordStore store(platform::pg::ConnectionString::parse(connection).value());
  std::vector<platform::RecordSave> saves;
  for (auto& record : records) saves.push_back({std::move(record), std::nullopt, false});
  auto saved = store.saveRecords(saves);
  ASSERT_TRUE(saved) << saved.error().localizedDescription;
  for (const auto& answer : saved.value()) ASSERT_TRUE(answer.saved) << answer.recordName;
}

/// The live records on the server (its tombstones left out).
std::vector<platform::CloudRecord> liveRecords(const std::string& connection) {
  platform::CloudRecordStore store(platform::pg::ConnectionString::parse(connection).value());
  auto changes = store.fetchChanges(platform::kMirrorZone, 0, 100000);
  EXPECT_TRUE(changes);
  std::vector<platform::CloudRecord> live;
  for (auto& record : changes ? changes->records : std::vector<platform::CloudRecord>{}) {
    if (!record.deleted) live.push_back(std::move(record));
  }
  return live;
}

/// The live records on the server, counted by record type.
std::map<std::string, std::size_t> liveOnServer(const std::string& connection) {
  std::map<std::string, std::size_t> live;
  for (const auto& record : liveRecords(connection)) ++live[record.recordType];
  return live;
}

/// The live header records on the server: their fields by the trip's name.
std::map<std::string, platform::CloudFields> headersOnServer(const std::string& connection) {
  std::map<std::string, platform::CloudFields> headers;
  for (const auto& record : liveRecords(connection)) {
    if (record.recordType != "CD_RouteInfo") continue;
    const auto* name = std::get_if<std::string>(&record.fields.at("CD_name"));
    headers[name ? *name : ""] = record.fields;
  }
  return headers;
}

class CloudMirrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string why;
    server_ = platform::testing::PostgresTestServer::shared(&why);
    if (!server_) GTEST_SKIP() << "No PostgreSQL: " << why;
    account = server_->createAccount("trips");
  }

  /// An install of the data folder `name` with no cloud database named: it syncs nothing.
  std::unique_ptr<Install> offlineInstall(const std::string& name) {
    auto i = std::make_unique<Install>(env, std::nullopt, folder_ / name);
    i->open(true);
    return i;
  }

  /// Copies the data folder `from` (its install closed) to `to`, as `cp -a` or a backup would.
  void copyDataFolder(const std::string& from, const std::string& to) {
    std::filesystem::copy(folder_ / from, folder_ / to, std::filesystem::copy_options::recursive);
  }

  /// Puts a copy of the data folder `from` in place of `at` (its install closed), as restoring a
  /// backup over it would.
  void restoreDataFolder(const std::string& from, const std::string& at) {
    std::filesystem::remove_all(folder_ / at);
    copyDataFolder(from, at);
  }

  /// The store file of the data folder `name`.
  std::filesystem::path storeFileOf(const std::string& name) const {
    return folder_ / name / CoreDataProvider::kStoreFileName;
  }

  /// The points the data folder's store holds, of any trip.
  std::string storedPoints(Install& install) {
    return storage_test::sqlite3Cli(install.provider->storeURL(),
                                    "SELECT count(*) FROM RoutePoint");
  }

  /// Starts a case of a table on an account of its own.
  void useNewAccount(const std::string& hint) { account = server_->createAccount(hint); }

  std::unique_ptr<Install> install(const std::string& name, bool cloudOn = true,
                                   PushHandling handling = PushHandling::rereadTrips,
                                   std::vector<platform::AttributeLimit> limits = {}) {
    auto i = std::make_unique<Install>(env, account.connectionString, folder_ / name, handling);
    i->limits = std::move(limits);
    i->open(cloudOn);
    return i;
  }

  /// A trip of `count` points, 2 s apart, with pauses in it.
  static trellium::RoutePtr trip(double created, int count) {
    std::vector<trellium::LocationPointPtr> points;
    for (int i = 0; i < count; ++i) {
      auto kind = i == count / 2       ? trellium::PointType::startPause()
                  : i == count / 2 + 1 ? trellium::PointType::endPause()
                                       : trellium::PointType::moving();
      points.push_back(storage_test::point(created + 2.0 * i, kind, 3.0 + i % 7, 100.0 + i));
    }
    auto route = storage_test::route(created, std::move(points));
    route->setName("Along the river");
    return route;
  }

  /// Two trips begun in one second on two installs: one identifier, two trips.
  struct TripsOfOneSecond {
    trellium::RoutePtr alices, bobs;
    std::uint64_t second;
  };
  static TripsOfOneSecond tripsOfOneSecond() {
    auto alices = trip(700000000.25, 30);
    auto bobs = trip(700000000.75, 50);
    bobs->setName("Bob's ride");
    return {alices, bobs, alices->routeID()};
  }

  platform::testing::TaskEnvironment env;
  platform::testing::PostgresTestServer::Account account;

 private:
  platform::testing::PostgresTestServer* server_ = nullptr;
  platform::files::ScratchDirectory scratch_{"korvane-two"};
  const std::filesystem::path& folder_ = scratch_.path();
};

TEST_F(CloudMirrorTest, TripsRenamesAndDeletionsReachTheOtherInstall) {
  auto a = install("a");
  auto b = install("b");
  ASSERT_TRUE(b->waitFor([&] { return b->isListening(); }));

  auto saved = trip(700000000, 120);
  a->service->add(saved);
  a->settle();
  // The header comes first; the points follow in later pages, each page with its push (the
  // mirror's own notices may list the trip before a push is handled).
  ASSERT_TRUE(b->waitFor([&] {
    auto stored = b->storage->extendedRoute(saved->routeID(), WithPoints::yes);
    return b->pushes > 0 && b->listed(saved->routeID()) && stored &&
           stored->model()->locationPointsArray().size() == 120u;
  })) << "B never held the whole trip";
  EXPECT_GT(b->pushes, 0);
  auto there = b->storage->extendedRoute(saved->routeID(), WithPoints::yes);
  ASSERT_TRUE(there);
  EXPECT_EQ(there->model()->name(), "Along the river");
  EXPECT_EQ(there->pointsCount(), 120);
  EXPECT_EQ(there->model()->locationPointsArray().size(), 120u);
  EXPECT_EQ(there->model()->additionalInfo(), saved->additionalInfo());
  EXPECT_DOUBLE_EQ(there->model()->timeInfo()->allTime, saved->timeInfo()->allTime);

  auto renamed = b->listed(saved->routeID());
  renamed->setName("Ride to the lake");
  b->service->update(renamed);
  b->settle();
  ASSERT_TRUE(a->waitFor([&] {
    auto there = a->listed(saved->routeID());
    return there && there->name() == "Ride to the lake";
  }));

  a->service->remove(a->listed(saved->routeID()));
  a->settle();
  ASSERT_TRUE(b->waitFor([&] { return b->listed(saved->routeID()) == nullptr; }));
  b->settle();
  EXPECT_FALSE(b->storage->route(saved->routeID(), WithPoints::yes));
}

TEST_F(CloudMirrorTest, AnArrivedTripHasItsPreviewDrawnOnceAllItsPointsAreIn) {
  auto a = install("a");
  auto b = install("b");
  ASSERT_TRUE(b->waitFor([&] { return b->isListening(); }));
  auto saved = trip(700000000, 300);  // several batches and pages
  a->service->add(saved);
  a->settle();
  ASSERT_TRUE(b->waitFor([&] {
    auto stored = b->storage->extendedRoute(saved->routeID(), WithPoints::yes);
    return stored && stored->model()->locationPointsArray().size() == 300u;
  }));
  b->settle();
  // Drawn once, from the whole trip: not from the header alone, nor again for each page.
  ASSERT_EQ(b->previews->renders.size(), 1u);
  const auto& drawn = b->previews->renders.front().route;
  EXPECT_EQ(drawn->routeID(), saved->routeID());
  EXPECT_EQ(drawn->locationPointsArray().size(), 300u);
  EXPECT_EQ(drawn->additionalInfo(), saved->additionalInfo());
  // Its answer is cached as a local save's is.
  b->previews->renders.front().completion(
      StoredPreview{platform::Image::blank(4, 4), platform::Image::blank(4, 4)->encodePNG()});
  EXPECT_TRUE(b->service->previewImage(saved->routeID()));
  b->service->updateRoutes();
  b->settle();
  EXPECT_EQ(b->previews->renders.size(), 1u);
}

TEST_F(CloudMirrorTest, TripsOfOneSecondFromTwoInstallsStayApartEverywhere) {
  auto a = install("a");
  auto b = install("b");
  const auto [alices, bobs, second] = tripsOfOneSecond();
  ASSERT_EQ(alices->routeID(), bobs->routeID());
  a->service->add(alices);
  b->service->add(bobs);
  a->settle();
  b->settle();
  a->settle();
  auto c = install("c");  // a third install meets both as arrivals

  // Each install keeps its own trip where it began; the other one's takes the next second, with
  // its own points and nothing of the other's. C keeps the first to arrive where it began.
  struct Expected {
    Install* install;
    std::string atSecond, atNext;
    std::size_t pointsAtSecond, pointsAtNext;
  };
  const bool alicesFirstOnC = c->listed(second) && c->listed(second)->name() == "Along the river";
  const Expected rows[] = {
      {a.get(), "Along the river", "Bob's ride", 30, 50},  // A's own first
      {b.get(), "Bob's ride", "Along the river", 50, 30},  // B's own first
      alicesFirstOnC ? Expected{c.get(), "Along the river", "Bob's ride", 30, 50}
                     : Expected{c.get(), "Bob's ride", "Along the river", 50, 30},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.atSecond);
    ASSERT_EQ(row.install->service->routes().size(), 2u);
    for (const auto& [id, name, count] : {std::tuple{second, row.atSecond, row.pointsAtSecond},
                                          std::tuple{second + 1, row.atNext, row.pointsAtNext}}) {
      auto stored = row.install->storage->extendedRoute(id, WithPoints::yes);
      ASSERT_TRUE(stored) << id;
      EXPECT_EQ(stored->model()->name(), name);
      EXPECT_EQ(stored->model()->routeID(), id);
      EXPECT_EQ(stored->model()->locationPointsArray().size(), count);
      EXPECT_EQ(stored->pointsCount(), static_cast<std::int64_t>(count));
    }
  }

  // A change made where the trip was moved reaches its own install under its own identifier.
  auto moved = b->listed(second + 1);
  moved->setName("Renamed on B");
  b->service->update(moved);
  b->settle();
  a->settle();
  ASSERT_TRUE(a->listed(second));
  EXPECT_EQ(a->listed(second)->name(), "Renamed on B");
  EXPECT_EQ(a->listed(second + 1)->name(), "Bob's ride");

  // Deleting A's trip on A deletes it everywhere, and only it.
  a->service->remove(a->listed(second));
  a->settle();
  b->settle();
  c->settle();
  for (Install* each : {a.get(), b.get(), c.get()}) {
    each->service->updateRoutes();
    each->settle();
    ASSERT_EQ(each->service->routes().size(), 1u);
    auto left = each->storage->route(each->service->routes().front()->routeID(), WithPoints::yes);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->name(), "Bob's ride");
    EXPECT_EQ(left->locationPointsArray().size(), 50u);
  }
  EXPECT_TRUE(b->listed(second));
}

TEST_F(CloudMirrorTest, ATripArrivingInTheSecondOfARecordingHereLeavesThatSecondToIt) {
  auto a = install("a");
  auto b = install("b");
  const auto [alices, bobs, second] = tripsOfOneSecond();
  // B is still recording: its trip is kept where the recorder keeps it, not yet saved.
  CoreDataStorage recording(
      b->provider,
      std::make_shared<RouteRepository>(b->provider, TrackingDataModel::kRouteInfoInterrupted),
      std::make_shared<PointRepository>(b->provider, TrackingDataModel::kRoutePointInterrupted),
      std::make_shared<DeletedRouteRepository>(b->provider), b->logger);
  recording.saveRoute(*bobs);
  b->settle();
  a->service->add(alices);
  a->settle();
  b->settle();
  ASSERT_TRUE(b->listed(second + 1)) << "the arrival takes the next second";
  EXPECT_EQ(b->listed(second + 1)->name(), "Along the river");

  // The recording ends: B's trip is saved where it began, beside the arrival.
  bool saved = false;
  b->service->add(bobs, [&](bool stored) { saved = stored; });
  b->settle();
  EXPECT_TRUE(saved);
  ASSERT_TRUE(b->listed(second));
  EXPECT_EQ(b->listed(second)->name(), "Bob's ride");
  auto arrived = b->storage->route(second + 1, WithPoints::yes);
  ASSERT_TRUE(arrived);
  EXPECT_EQ(arrived->locationPointsArray().size(), 30u);
}

TEST_F(CloudMirrorTest, AnInstallThatWasNotRunningCatchesUpWhenItStarts) {
  auto a = install("a");
  auto b = install("b");
  auto first = trip(700000000, 30);
  auto second = trip(700100000, 30);
  a->service->add(first);
  a->service->add(second);
  a->settle();
  b->settle();
  ASSERT_EQ(b->service->routes().size(), 2u);

  b->close();  // B is not running while A deletes one trip and renames the other
  a->service->remove(a->listed(first->routeID()));
  auto renamed = a->listed(second->routeID());
  renamed->setName("Renamed while B slept");
  a->service->update(renamed);
  a->settle();

  b->open(true);
  ASSERT_EQ(b->service->routes().size(), 1u);
  EXPECT_EQ(b->service->routes().front()->name(), "Renamed while B slept");
  EXPECT_FALSE(b->storage->route(first->routeID(), WithPoints::yes));
}

TEST_F(CloudMirrorTest, ATripOnTheServerBeforeLaunchIsListedInTheSameRun) {
  auto a = install("a");
  auto saved = trip(700000000, 300);
  a->service->add(saved);
  a->settle();

  // A fresh install catches up at launch: the mirror's notices list the trip. (The listener's
  // first push, sent as it begins to listen, re-reads nothing here: the notices must do it.)
  auto b = install("b", true, PushHandling::countOnly);
  ASSERT_TRUE(b->waitFor([&] { return b->listed(saved->routeID()) != nullptr; }));
  EXPECT_GT(b->merged, 0);
  EXPECT_EQ(b->listed(saved->routeID())->name(), "Along the river");
  EXPECT_EQ(b->analytics->statistics.back().tripsCount, 1);
  auto stored = b->storage->extendedRoute(saved->routeID(), WithPoints::yes);
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->model()->locationPointsArray().size(), 300u);
}

TEST_F(CloudMirrorTest, ATripDeletedOnTheOtherInstallGoesThroughTheLocalDeletion) {
  auto a = install("a");
  auto b = install("b");
  ASSERT_TRUE(b->waitFor([&] { return b->isListening(); }));
  auto gone = trip(700000000, 150);
  auto kept = trip(700100000, 20);
  a->service->add(gone);
  a->service->add(kept);
  a->settle();
  ASSERT_TRUE(b->waitFor([&] { return b->service->routes().size() == 2; }));
  const int mergedBefore = b->merged;

  a->service->remove(a->listed(gone->routeID()));
  a->settle();
  ASSERT_TRUE(b->waitFor([&] { return b->listed(gone->routeID()) == nullptr; }));
  b->settle();
  // The previews (both files), the cached picture and the analytics event, as a local delete.
  EXPECT_EQ(b->previews->deletedIDs(), (std::vector<std::uint64_t>{gone->routeID()}));
  EXPECT_EQ(b->service->previewImage(gone->routeID()), nullptr);
  EXPECT_EQ(b->analytics->deleted, (std::vector<std::uint64_t>{gone->routeID()}));
  EXPECT_EQ(b->analytics->statistics.back().tripsCount, 1);
  EXPECT_GT(b->merged, mergedBefore);
  EXPECT_FALSE(b->storage->route(gone->routeID(), WithPoints::yes));
  ASSERT_TRUE(b->listed(kept->routeID()));
  EXPECT_EQ(b->storage->route(kept->routeID(), WithPoints::yes)->locationPointsArray().size(), 20u);
}

TEST_F(CloudMirrorTest, ATripDeletedWhileTheInstallWasNotRunningLeavesNoPreviewBehind) {
  auto a = install("a");
  auto b = install("b");
  auto gone = trip(700000000, 40);
  auto kept = trip(700100000, 40);
  a->service->add(gone);
  a->service->add(kept);
  a->settle();
  b->settle();
  ASSERT_EQ(b->service->routes().size(), 2u);

  b->close();
  a->service->remove(a->listed(gone->routeID()));
  a->settle();
  b->open(true);
  ASSERT_TRUE(b->waitFor([&] { return b->service->routes().size() == 1; }));
  // The preview files the last run left: the deleted trip's go, the kept one's stay.
  ASSERT_TRUE(b->previews->loadCompletion);
  b->previews->loadCompletion(
      {{std::to_string(gone->routeID()), "png"}, {std::to_string(kept->routeID()), "png"}});
  b->settle();
  const auto deleted = b->previews->deletedIDs();
  EXPECT_NE(std::find(deleted.begin(), deleted.end(), gone->routeID()), deleted.end());
  EXPECT_EQ(std::find(deleted.begin(), deleted.end(), kept->routeID()), deleted.end());
  EXPECT_EQ(b->service->previewImage(gone->routeID()), nullptr);
  EXPECT_FALSE(b->storage->route(gone->routeID(), WithPoints::yes));
}

TEST_F(CloudMirrorTest, SwitchingTheCloudOnAndOffKeepsEveryTrip) {
  auto a = install("a", /*cloudOn=*/false);
  auto b = install("b");
  auto mine = trip(700000000, 40);
  auto theirs = trip(700200000, 40);
  a->service->add(mine);
  b->service->add(theirs);
  a->settle();
  b->settle();
  ASSERT_EQ(a->service->routes().size(), 1u);

  std::optional<platform::Result<void, platform::StoreError>> reloaded;
  a->provider->reloadContainer(true, [&](auto error) { reloaded = error; });
  ASSERT_TRUE(a->waitFor([&] { return reloaded.has_value(); }));
  ASSERT_TRUE(reloaded->ok());
  a->settle();
  a->service->updateRoutes();
  EXPECT_EQ(a->service->routes().size(), 2u);
  b->settle();
  b->service->updateRoutes();
  EXPECT_EQ(b->service->routes().size(), 2u);

  reloaded.reset();
  a->provider->reloadContainer(false, [&](auto error) { reloaded = error; });
  ASSERT_TRUE(a->waitFor([&] { return reloaded.has_value(); }));
  a->service->updateRoutes();
  EXPECT_EQ(a->service->routes().size(), 2u);
  EXPECT_EQ(a->storage->route(theirs->routeID(), WithPoints::yes)->locationPointsArray().size(),
            40u);
}

TEST_F(CloudMirrorTest, AnIdentifierNamesOneTripPerOriginAndADeletionTakesOnlyTheTripItNames) {
  // A and B each record a trip in one second; then a record made by hand arrives under that
  // second's identifier. Whatever it says, it takes no trip's place, and A deletes one trip.
  using Made = std::function<platform::CloudRecord(std::uint64_t second, const std::string& a)>;
  auto header = [](std::uint64_t second, std::optional<std::string> origin) {
    platform::CloudFields fields = {
        {"CD_identifier", static_cast<std::int64_t>(second)},
        {"CD_creationTime", platform::CloudDate{platform::Date{static_cast<double>(second)}}},
        {"CD_name", std::string("Made by hand")}};
    if (origin) fields["MIRROR_keyOrigin"] = *origin;
    return madeByHand("RouteInfo", "by-hand-header", fields);
  };
  struct Row {
    const char* what;
    Made made;
    std::size_t listed;          // the trips each install lists with it there
    const char* deleted;         // the trip A deletes
    std::set<std::string> left;  // what each install keeps, whole
  };
  const Row rows[] = {
      {"a header that names no install (an older app's)",
       [&](std::uint64_t second, const std::string&) { return header(second, std::nullopt); },
       3,
       "Made by hand",
       {"Along the river", "Bob's ride"}},
      {"a header that names A's own install, which never wrote it",
       [&](std::uint64_t second, const std::string& a) { return header(second, a); },
       3,
       "Made by hand",
       {"Along the river", "Bob's ride"}},
      {"a tombstone that names no install",
       [](std::uint64_t second, const std::string&) {
         return madeByHand("RouteInfoDeleted", "by-hand-tombstone",
                           {{"CD_identifier", static_cast<std::int64_t>(second)}});
       },
       2,
       "Along the river",
       {"Bob's ride"}},
      {"a tombstone that names A's own install: A's trip, gone everywhere",
       [](std::uint64_t second, const std::string& a) {
         return madeByHand(
             "RouteInfoDeleted", "by-hand-tombstone",
             {{"CD_identifier", static_cast<std::int64_t>(second)}, {"MIRROR_keyOrigin", a}});
       },
       1,
       "Bob's ride",
       {}},
  };
  const std::map<std::string, std::size_t> points = {
      {"Along the river", 30}, {"Bob's ride", 50}, {"Made by hand", 0}};
  // The app writes a deletion's tombstone before it removes the trip: a pass can send it alone.
  struct Deletion {
    const char* what;
    bool tombstoneAlone;
  };
  const Deletion deletions[] = {{"removed in one pass", false},
                                {"its tombstone sent in a pass before the trip goes", true}};
  int index = 0;
  for (const auto& row : rows) {
    for (const auto& deletion : deletions) {
      SCOPED_TRACE(std::string(row.what) + ", " + deletion.what);
      useNewAccount("one_per_origin");
      const std::string n = std::to_string(index++);
      auto a = install("a" + n);
      auto b = install("b" + n);
      const auto [alices, bobs, second] = tripsOfOneSecond();
      a->service->add(alices);
      b->service->add(bobs);
      a->settle();
      b->settle();
      a->settle();
      const auto origin = headersOnServer(account.connectionString).at("Along the river");
      const std::string aInstall = std::get<std::string>(origin.at("MIRROR_keyOrigin"));
      saveOnServer(account.connectionString, {row.made(second, aInstall)});

      // Each install lists its trips whole, by names it holds once.
      auto holdsWhole = [&](Install& install, std::size_t count,
                            const std::set<std::string>& only) {
        install.service->updateRoutes();
        install.settle();
        std::set<std::string> names;
        for (const auto& route : install.service->routes()) {
          auto stored = install.storage->extendedRoute(route->routeID(), WithPoints::yes);
          ASSERT_TRUE(stored) << route->routeID();
          names.insert(route->name());
          EXPECT_EQ(stored->model()->locationPointsArray().size(), points.at(route->name()))
              << route->name();
        }
        EXPECT_EQ(install.service->routes().size(), count);
        EXPECT_EQ(names.size(), count) << "a trip listed twice";
        if (!only.empty()) {
          EXPECT_EQ(names, only);
        }
      };
      a->settle();
      b->settle();
      holdsWhole(*a, row.listed, {});
      holdsWhole(*b, row.listed, {});

      trellium::RoutePtr doomed;
      for (const auto& route : a->service->routes()) {
        if (route->name() == row.deleted) doomed = route;
      }
      ASSERT_TRUE(doomed);
      if (deletion.tombstoneAlone) {
        a->storage->addTombstones({doomed->routeID()});
        a->settle();
        b->settle();
      }
      a->service->remove(doomed);
      a->settle();
      b->settle();
      a->settle();
      holdsWhole(*a, row.left.size(), row.left);
      holdsWhole(*b, row.left.size(), row.left);
      std::set<std::string> onServer;
      for (const auto& [name, fields] : headersOnServer(account.connectionString)) {
        onServer.insert(name);
      }
      EXPECT_EQ(onServer, row.left);
    }
  }
}

TEST_F(CloudMirrorTest, ATripWhosePointsCannotAllArriveIsCompleteWithThoseThatDid) {
  // Another install's trip counts three points; the second cannot be held or cannot be read.
  const std::uint64_t second = 700000000;
  auto fields = [](platform::CloudFields given) {
    given["MIRROR_keyOrigin"] = std::string("another-install");
    return given;
  };
  const auto header =
      madeByHand("RouteInfo", "elsewhere.RouteInfo",
                 fields({{"CD_identifier", static_cast<std::int64_t>(second)},
                         {"CD_creationTime", platform::CloudDate{platform::Date{700000000.0}}},
                         {"CD_name", std::string("Three points")},
                         {"CD_distance", 1500.0},
                         {"CD_travelledTime", 300.0},
                         {"CD_pointsCount", std::int64_t{3}}}));
  struct Spoiled {
    const char* what;
    double latitude;     // of the second point, as sent
    const char* change;  // then made to its record as a peer's SQL could, if any
  };
  const Spoiled spoils[] = {
      {"a latitude of 95, which the store cannot hold", 95.0, nullptr},
      {"a latitude of \"NaN\", which cannot be read", 52.5,
       R"(fields = fields || '{"CD_latitude": {"double": "NaN"}}')"},
      {"a note of 2 MB, more than a record may hold", 52.5,
       "fields = fields || jsonb_build_object('CD_note', jsonb_build_object('string', "
       "repeat('x', 2 << 20)))"},
  };
  const auto pointsWith = [&](double spoiledLatitude) {
    std::vector<platform::CloudRecord> points;
    for (const double latitude : {52.5, spoiledLatitude, 52.501}) {
      points.push_back(madeByHand(
          "RoutePoint", "elsewhere.RoutePoint." + std::to_string(points.size()),
          fields({{"CD_routeInfo", static_cast<std::int64_t>(second)},
                  {"CD_timestamp", platform::CloudDate{platform::Date{
                                       700000000.0 + static_cast<double>(points.size())}}},
                  {"CD_pointType", std::int64_t{0}},
                  {"CD_latitude", latitude},
                  {"CD_longitude", 13.4},
                  {"CD_altitude", 35.0}})));
    }
    return points;
  };
  struct Row {
    const char* what;
    bool headerLast;  // the points arrive in a pass before the header's
  };
  const Row rows[] = {{"the header first", false}, {"the points a pass before the header", true}};
  int index = 0;
  for (const auto& spoiled : spoils) {
    for (const auto& row : rows) {
      SCOPED_TRACE(std::string(spoiled.what) + ", " + row.what);
      useNewAccount("skipped_point");
      const auto points = pointsWith(spoiled.latitude);
      if (row.headerLast) {
        saveOnServer(account.connectionString, points);
      } else {
        auto all = points;
        all.insert(all.begin(), header);
        saveOnServer(account.connectionString, all);
      }
      // Spoiled before the install starts, so that no pass takes the record in whole first.
      if (spoiled.change) {
        runAsMember(account.connectionString, std::string("UPDATE korvane_cloud.records SET ") +
                                                  spoiled.change +
                                                  " WHERE record_name = 'elsewhere.RoutePoint.1'");
      }
      auto b = install("b" + std::to_string(index++), true, PushHandling::rereadTrips,
                       cloudArrivalLimits());
      if (row.headerLast) saveOnServer(account.connectionString, {header});
      b->settle();
      b->settle();

      // Complete with the two points that came, its own figures kept; the card opens.
      auto stored = b->storage->extendedRoute(second, WithPoints::yes);
      ASSERT_TRUE(stored);
      EXPECT_EQ(stored->pointsCount(), 2);
      EXPECT_EQ(stored->model()->locationPointsArray().size(), 2u);
      // The stored header keeps the figures it came with.
      EXPECT_DOUBLE_EQ(
          b->storage->extendedRoute(second, WithPoints::no)->model()->additionalInfo().distance,
          1500.0);
      ASSERT_TRUE(b->listed(second));
      EXPECT_DOUBLE_EQ(b->listed(second)->additionalInfo().distance, 1500.0);
      // Drawn once, from what arrived.
      ASSERT_EQ(b->previews->renders.size(), 1u);
      EXPECT_EQ(b->previews->renders.front().route->locationPointsArray().size(), 2u);
      bool named = false;
      for (const auto& line : b->logger->lines()) {
        named = named || (line.message.find("Cloud RouteInfo " + std::to_string(second) +
                                            " counts RoutePoint elsewhere.RoutePoint.1") !=
                          std::string::npos);
      }
      EXPECT_TRUE(named) << "no line names the trip";

      // What this install sends of the trip keeps the count its origin gave.
      auto renamed = b->listed(second);
      renamed->setName("Renamed here");
      b->service->update(renamed);
      b->settle();
      const auto sent = headersOnServer(account.connectionString);
      ASSERT_TRUE(sent.contains("Renamed here"));
      EXPECT_EQ(std::get<std::int64_t>(sent.at("Renamed here").at("CD_pointsCount")), 3);
      EXPECT_EQ(b->storage->extendedRoute(second, WithPoints::no)->pointsCount(), 2);
    }
  }
}

TEST_F(CloudMirrorTest, TwoHeadersLeftUnderOneKeyOpenEachWithItsOwnPoints) {
  // What two copies of one data folder sent before copies were told apart: two headers of one
  // trip under one identifier naming no origin, each with its three points (the same timestamps)
  // named by the install that sent it, and one header's count perhaps wrong. A fresh install
  // opens each header with its own points, whatever came first, and a deletion takes one
  // header's points, never the other's.
  const std::uint64_t second = 700000000;
  const auto header = [&](const std::string& namer, const char* name, std::int64_t count) {
    return madeByHand("RouteInfo", namer + ".RouteInfo.0000000000000001",
                      {{"CD_identifier", static_cast<std::int64_t>(second)},
                       {"CD_creationTime", platform::CloudDate{platform::Date{700000000.25}}},
                       {"CD_name", std::string(name)},
                       {"CD_pointsCount", count}});
  };
  const auto pointsOf = [&](const std::string& namer) {
    std::vector<platform::CloudRecord> points;
    for (int i = 0; i < 3; ++i) {
      points.push_back(
          madeByHand("RoutePoint", namer + ".RoutePoint.000000000000000" + std::to_string(i + 2),
                     {{"CD_routeInfo", static_cast<std::int64_t>(second)},
                      {"CD_timestamp", platform::CloudDate{platform::Date{700000001.0 + i}}},
                      {"CD_pointType", std::int64_t{0}},
                      {"CD_latitude", 52.5},
                      {"CD_longitude", 13.4},
                      {"CD_altitude", 35.0}}));
    }
    return points;
  };
  const std::string a = "AAAAAAAAAAAAAAAA", b = "BBBBBBBBBBBBBBBB";
  enum class Order { aFirst, bFirst, pointsFirst };
  struct Row {
    const char* what;
    Order order;
    std::int64_t aCount;  // what A's header counts of its three points
  };
  const Row rows[] = {
      {"A's trip on the server first", Order::aFirst, 3},
      {"B's trip on the server first", Order::bFirst, 3},
      {"every point before the headers (renamed since)", Order::pointsFirst, 3},
      {"A's header counting five", Order::aFirst, 5},
      {"A's header counting five, its points before it", Order::pointsFirst, 5},
  };
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    useNewAccount("two_headers");
    const auto aPoints = pointsOf(a), bPoints = pointsOf(b);
    const auto aHeader = header(a, "Sent by A", row.aCount), bHeader = header(b, "Sent by B", 3);
    std::vector<std::vector<platform::CloudRecord>> saves;
    switch (row.order) {
      case Order::aFirst:
        saves = {{aHeader}, aPoints, {bHeader}, bPoints};
        break;
      case Order::bFirst:
        saves = {{bHeader}, bPoints, {aHeader}, aPoints};
        break;
      case Order::pointsFirst:
        saves = {aPoints, bPoints, {bHeader}, {aHeader}};
        break;
    }
    for (auto& records : saves) saveOnServer(account.connectionString, records);

    const std::string n = std::to_string(index++);
    auto opensEach = [&](Install& install, const std::set<std::string>& names) {
      install.service->updateRoutes();
      install.settle();
      std::set<std::string> listed;
      for (const auto& route : install.service->routes()) {
        auto stored = install.storage->extendedRoute(route->routeID(), WithPoints::yes);
        ASSERT_TRUE(stored);
        listed.insert(route->name());
        EXPECT_EQ(stored->pointsCount(), 3) << route->name();
        EXPECT_EQ(stored->model()->locationPointsArray().size(), 3u) << route->name();
      }
      EXPECT_EQ(listed, names);
    };
    auto fresh = install("fresh-" + n);
    opensEach(*fresh, {"Sent by A", "Sent by B"});

    trellium::RoutePtr doomed;
    for (const auto& route : fresh->service->routes()) {
      if (route->name() == "Sent by A") doomed = route;
    }
    ASSERT_TRUE(doomed);
    fresh->service->remove(doomed);
    fresh->settle();
    opensEach(*fresh, {"Sent by B"});
    std::set<std::string> left;
    for (const auto& record : liveRecords(account.connectionString)) {
      left.insert(std::string(platform::recordNamer(record.recordName)) + " " + record.recordType);
    }
    EXPECT_EQ(left, (std::set<std::string>{b + " CD_RouteInfo", b + " CD_RoutePoint"}));
    EXPECT_EQ(liveOnServer(account.connectionString).at("CD_RoutePoint"), 3u);
    auto another = install("another-" + n);
    opensEach(*another, {"Sent by B"});
  }
}

TEST_F(CloudMirrorTest, ADeletionMeetingARenameOnAnotherInstallTakesTheWholeTripEverywhere) {
  // X1 and X2 hold one trip. X1 deletes it and X2 renames it (the name dialog's OK sends the
  // header again even unchanged), one of them with no cloud database named; the rename is the
  // later change. The deletion wins: no install and not the server keeps a header without its
  // points, nor points without their header.
  struct Row {
    const char* what;
    bool deletedOffline;  // else renamed offline
  };
  const Row rows[] = {{"deleted offline, renamed online", true},
                      {"deleted online, renamed offline", false}};
  int index = 0;
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    useNewAccount("delete_rename");
    const std::string x1Folder = "x1-" + std::to_string(index);
    const std::string x2Folder = "x2-" + std::to_string(index++);
    auto x1 = install(x1Folder);
    auto x2 = install(x2Folder);
    auto saved = trip(700000000, 73);
    const auto id = saved->routeID();
    x1->service->add(saved);
    x1->settle();
    x2->settle();
    ASSERT_TRUE(x2->listed(id));
    ASSERT_EQ(storedPoints(*x2), "73\n");

    auto& offline = row.deletedOffline ? x1 : x2;
    offline.reset();
    offline = offlineInstall(row.deletedOffline ? x1Folder : x2Folder);
    x1->service->remove(x1->listed(id));
    x1->settle();
    auto renamed = x2->listed(id);
    ASSERT_TRUE(renamed);
    renamed->setName("Renamed after the deletion");
    x2->service->update(renamed);
    x2->settle();
    // The offline install comes back and syncs; then each syncs once more.
    offline.reset();
    offline = install(row.deletedOffline ? x1Folder : x2Folder);
    for (Install* each : {x1.get(), x2.get(), x1.get(), x2.get()}) each->settle();

    for (Install* each : {x1.get(), x2.get()}) {
      each->service->updateRoutes();
      each->settle();
      EXPECT_TRUE(each->service->routes().empty());
      EXPECT_FALSE(each->storage->route(id, WithPoints::no));
      EXPECT_EQ(storedPoints(*each), "0\n");
    }
    const auto live = liveOnServer(account.connectionString);
    EXPECT_FALSE(live.contains("CD_RouteInfo"));
    EXPECT_FALSE(live.contains("CD_RoutePoint"));
  }
}

TEST_F(CloudMirrorTest, ATripHeldByTwoCopiesOfOneDataFolderArrivesOnceEverywhere) {
  // Y1 records a trip; its data folder is copied to Y2 (cp -a, or a backup restored there), or Y2
  // records a trip of its own in the same second. Both sync, whichever first, and a fresh Y3
  // after them: every install lists each trip once, with its points once, the server holds one
  // header of it, and a deletion on one install takes it everywhere.
  enum class Way {
    copiedOffline,         // recorded with Cloud Sync off (the default), then copied
    restoredBackup,        // a backup taken then, restored over the folder after it synced
    copiedOnline,          // recorded with Cloud Sync on, then copied
    sameSecond,            // no copy: Y2 starts a recording in Y1's second, both offline
    earlierBuildUpgraded,  // made by a build that gave no store an identity unmirrored,
                           // opened once by this one, then copied
    earlierBuildCopied,    // made by that build and copied there: each copy upgraded apart
  };
  struct Row {
    const char* what;
    Way way;
  };
  const Row rows[] = {
      {"recorded with Cloud Sync off, then copied", Way::copiedOffline},
      {"a backup taken with Cloud Sync off, restored after syncing", Way::restoredBackup},
      {"copied after Cloud Sync was on", Way::copiedOnline},
      {"two installs starting a recording in the same second, Cloud Sync off", Way::sameSecond},
      {"made by an earlier build, upgraded, then copied", Way::earlierBuildUpgraded},
      {"made by an earlier build and copied there", Way::earlierBuildCopied},
  };
  // A store file of a build that gave a store its identity only when it was first mirrored.
  const auto asAnEarlierBuildLeftIt = [&](const std::string& folder) {
    storage_test::sqlite3Cli(
        storeFileOf(folder),
        "DROP TABLE _MirrorState; DROP TABLE _MirrorRecord; DROP TABLE _MirrorKey; "
        "DROP TABLE _MirrorShortfall; DROP TABLE _MirrorCount; DROP TABLE _MirrorNaming;");
  };
  int index = 0;
  for (const auto& row : rows) {
    for (const bool copyFirst : {false, true}) {
      SCOPED_TRACE(std::string(row.what) + (copyFirst ? ", the copy syncs first" : ""));
      useNewAccount("copied_folder");
      const std::string n = std::to_string(index++);
      const std::string y1Folder = "y1-" + n, y2Folder = "y2-" + n;
      const auto ofOneSecond = tripsOfOneSecond();
      const auto& saved = ofOneSecond.alices;
      const auto& theirs = ofOneSecond.bobs;
      const bool online = row.way == Way::copiedOnline;
      {
        auto y1 = install(y1Folder, /*cloudOn=*/online);
        y1->service->add(saved);
        y1->settle();
      }
      if (row.way == Way::sameSecond) {
        auto y2 = install(y2Folder, /*cloudOn=*/false);
        y2->service->add(theirs);
        y2->settle();
      } else {
        if (row.way == Way::earlierBuildUpgraded || row.way == Way::earlierBuildCopied) {
          asAnEarlierBuildLeftIt(y1Folder);
        }
        if (row.way == Way::earlierBuildUpgraded) install(y1Folder, /*cloudOn=*/false).reset();
        copyDataFolder(y1Folder, y2Folder);
      }
      std::map<std::string, std::size_t> trips = {{saved->name(), 30}};
      if (row.way == Way::sameSecond) trips[theirs->name()] = 50;

      std::unique_ptr<Install> first = install(copyFirst ? y2Folder : y1Folder);
      std::unique_ptr<Install> later = install(copyFirst ? y1Folder : y2Folder);
      first->settle();
      later->settle();
      if (row.way == Way::restoredBackup) {
        // The backup of Y1's folder, taken before it first synced, put back over it.
        auto& y1 = copyFirst ? later : first;
        y1.reset();
        restoreDataFolder(y2Folder, y1Folder);
        y1 = install(y1Folder);
      }
      first->settle();
      later->settle();
      auto y3 = install("y3-" + n);
      std::vector<Install*> installs = {first.get(), later.get(), y3.get()};

      // Each trip once, whole: it opens at once, with the points its header counts.
      const auto holdEach = [&](const std::map<std::string, std::size_t>& expected) {
        for (Install* each : installs) {
          each->service->updateRoutes();
          each->settle();
          std::map<std::string, std::size_t> held;
          for (const auto& route : each->service->routes()) {
            auto stored = each->storage->extendedRoute(route->routeID(), WithPoints::yes);
            ASSERT_TRUE(stored) << route->name();
            EXPECT_TRUE(held.emplace(route->name(), stored->pointsCount()).second)
                << route->name() << " listed twice";
            EXPECT_EQ(stored->model()->locationPointsArray().size(),
                      static_cast<std::size_t>(stored->pointsCount()))
                << route->name() << " would open on \"Sync in Progress\"";
          }
          EXPECT_EQ(held, expected);
        }
        std::size_t points = 0;
        std::map<std::string, std::size_t> headers;
        for (const auto& [name, count] : expected) points += count;
        for (const auto& [name, fields] : headersOnServer(account.connectionString)) {
          ++headers[name];
        }
        const auto live = liveOnServer(account.connectionString);
        EXPECT_EQ(live.contains("CD_RouteInfo") ? live.at("CD_RouteInfo") : 0, expected.size());
        EXPECT_EQ(live.contains("CD_RoutePoint") ? live.at("CD_RoutePoint") : 0, points);
      };
      holdEach(trips);

      // A deletion on the install that synced last takes that trip, and only it, everywhere.
      trellium::RoutePtr doomed;
      for (const auto& route : later->service->routes()) {
        if (route->name() == saved->name()) doomed = route;
      }
      ASSERT_TRUE(doomed);
      later->service->remove(doomed);
      later->settle();
      for (Install* each : installs) each->settle();
      trips.erase(saved->name());
      holdEach(trips);
    }
  }
}

TEST_F(CloudMirrorTest, ACopysFirstWriteWritesAsManyMirrorRowsWhateverTheStoreHolds) {
  // A data folder copied (or one an earlier build left, without its identity) names itself anew
  // at its first load: what it writes for the mirror then, and with its first trip, is the same
  // for a small store and a larger one. Rows are counted, not timed.
  enum class Way { copied, earlierBuild };
  struct Row {
    const char* what;
    Way way;
    bool cloudOn;  // before the copy and after it
  };
  const Row rows[] = {
      {"copied, Cloud Sync off", Way::copied, false},
      {"left by an earlier build without its identity, Cloud Sync off", Way::earlierBuild, false},
      {"copied after it synced, Cloud Sync on", Way::copied, true},
  };
  // The rows of the mirror's own tables in a store file.
  const auto mirrorRows = [](const std::filesystem::path& file) {
    std::istringstream tables(storage_test::sqlite3Cli(
        file,
        "SELECT name FROM sqlite_schema WHERE type = 'table' AND name LIKE '\\_Mirror%' "
        "ESCAPE '\\'"));
    std::string sum = "SELECT 0";
    for (std::string table; std::getline(tables, table);) {
      sum += " + (SELECT count(*) FROM \\\"" + table + "\\\")";
    }
    return std::stoll(storage_test::sqlite3Cli(file, sum));
  };
  int index = 0;
  for (const auto& row : rows) {
    std::map<int, long long> written;  // by the points the store held
    for (const int points : {20, 600}) {
      SCOPED_TRACE(std::string(row.what) + ", " + std::to_string(points) + " points a trip");
      useNewAccount("first_write");
      const std::string n = std::to_string(index++);
      const std::string original = "o-" + n, copy = "c-" + n;
      {
        auto o = install(original, row.cloudOn);
        for (int t = 0; t < 3; ++t) o->service->add(trip(700000000.0 + 10000.0 * t, points));
        o->settle();
      }
      if (row.way == Way::earlierBuild) {
        storage_test::sqlite3Cli(storeFileOf(original),
                                 "DROP TABLE _MirrorState; DROP TABLE _MirrorRecord; DROP TABLE "
                                 "_MirrorKey; DROP TABLE _MirrorShortfall; DROP TABLE "
                                 "_MirrorCount; DROP TABLE _MirrorNaming;");
      }
      copyDataFolder(original, copy);
      const long long before = mirrorRows(storeFileOf(copy));
      {
        auto c = install(copy, row.cloudOn);
        c->service->add(trip(700100000.0, 10));
        c->settle();
        ASSERT_EQ(c->service->routes().size(), 4u);
      }
      written[points] = mirrorRows(storeFileOf(copy)) - before;
    }
    SCOPED_TRACE(row.what);
    EXPECT_GT(written[20], 0);  // its identity at least: the rows are counted
    EXPECT_EQ(written[600], written[20]);
    // Its identity and namings, and with Cloud Sync on the new trip's 11 records.
    EXPECT_LE(written[600], row.cloudOn ? 20 : 8);
  }
}

TEST_F(CloudMirrorTest, ATripMadeInACopyUnderIdentifiersItsDeletedTripHadIsItsOwn) {
  // Y1 records trips A and B with Cloud Sync off and its folder is copied to Y2. Y2 deletes B (the
  // newest rows, so the store gives their identifiers again) and records C. A is both folders',
  // B Y1's, C Y2's alone: once both synced, a fresh install holds each once, whole.
  auto a = trip(700000000.0, 20);
  a->setName("A");
  auto b = trip(700010000.0, 30);
  b->setName("B");
  auto c = trip(700020000.0, 25);
  c->setName("C");
  {
    auto y1 = install("y1", /*cloudOn=*/false);
    y1->service->add(a);
    y1->service->add(b);
    y1->settle();
  }
  copyDataFolder("y1", "y2");
  {
    auto y2 = install("y2", /*cloudOn=*/false);
    trellium::RoutePtr doomed;
    for (const auto& route : y2->service->routes()) {
      if (route->name() == "B") doomed = route;
    }
    ASSERT_TRUE(doomed);
    y2->service->remove(doomed);
    y2->settle();
    y2->service->add(c);
    y2->settle();
  }
  install("y2")->settle();
  install("y1")->settle();
  auto y3 = install("y3");
  std::map<std::string, std::size_t> held;
  for (const auto& route : y3->service->routes()) {
    auto stored = y3->storage->extendedRoute(route->routeID(), WithPoints::yes);
    ASSERT_TRUE(stored) << route->name();
    EXPECT_TRUE(held.emplace(route->name(), stored->model()->locationPointsArray().size()).second)
        << route->name() << " listed twice";
  }
  EXPECT_EQ(held, (std::map<std::string, std::size_t>{{"A", 20}, {"B", 30}, {"C", 25}}));
  EXPECT_EQ(liveOnServer(account.connectionString),
            (std::map<std::string, std::size_t>{{"CD_RouteInfo", 3}, {"CD_RoutePoint", 75}}));
}

TEST_F(CloudMirrorTest, AStoreFileChangedUnderTheAppIsLeftAsItIsByTheMirrorsConnection) {
  // The mirror works on the store file through a connection of its own. When that connection is
  // the last to close (a pass still running as the app ends keeps the mirror), it neither folds
  // the app's log into what the path holds now nor deletes a log found at the path.
  struct Damage {
    const char* name;
    std::function<void(const std::filesystem::path& store, const std::filesystem::path& other)>
        apply;
  };
  const Damage damages[] = {
      {"removed", [](const auto& store, const auto&) { std::filesystem::remove(store); }},
      {"replaced by another store",
       [](const auto& store, const auto& other) { std::filesystem::rename(other, store); }},
      {"cut short",
       [](const auto& store, const auto&) {
         std::filesystem::resize_file(store, std::filesystem::file_size(store) / 2);
       }},
  };
  int index = 0;
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.name);
    useNewAccount("damaged_store");
    auto a = install("a" + std::to_string(index++));
    a->service->add(trip(700000000, 120));
    a->settle();  // the mirror has sent the trip and kept its state through its connection
    const auto store = a->provider->storeURL();
    const auto other = store.parent_path() / "other.sqlite";
    storage_test::sqlite3Cli(other, "CREATE TABLE kept(x); INSERT INTO kept VALUES (1)");
    auto mirror = a->mirror();
    ASSERT_TRUE(mirror);

    damage.apply(store, other);
    a->service->add(trip(700100000, 10));  // the write after it finds the file changed
    a->provider->waitUntilWritesFinished();
    ASSERT_TRUE(a->provider->isDamaged());
    const auto atThePath = platform::files::read(store);
    // A log another program puts at the path once the app's was moved aside.
    const std::string theirs = "another program's log";
    const std::filesystem::path log = store.string() + "-wal";
    ASSERT_FALSE(platform::files::exists(log));
    ASSERT_TRUE(platform::files::writeAtomically(log, theirs));
    a->service->add(trip(700200000, 10));  // refused, and a pass runs after it
    a->settle();
    a->close();
    mirror.reset();  // the last connection to the store's files closes

    EXPECT_TRUE(platform::files::read(store) == atThePath) << "the file at the path changed";
    EXPECT_EQ(platform::files::read(log), theirs) << "the log at the path was touched";
    EXPECT_FALSE(platform::files::exists(store.string() + "-shm"));
  }
}

}  // namespace
}  // namespace korvane
