#include <gtest/gtest.h>

#include <algorithm>
#include <any>
#include <atomic>
#include <fstream>
#include <future>
#include <map>
#include <thread>

#include "platform/foundation/files.hpp"
#include "platform/store/database.hpp"
#include "platform/store/write_ahead_log_owner.hpp"
#include "storage_test_support.hpp"
#include "tests/support/faulty_sqlite_vfs.hpp"
#include "tests/support/no_hard_links.hpp"
#include "version1_store.hpp"

namespace korvane {
namespace {

using platform::QueuePriority;
using storage_test::QueueHold;
using storage_test::StoreFixture;
using trellium::LogPriority;

class CoreDataProviderTest : public StoreFixture {};

TEST_F(CoreDataProviderTest, StoreLayouts) {
  struct Row {
    const char* what;
    bool localFileLeft;  // sync was on once before
    bool cloud;
    std::vector<std::string> configurations;
    std::string mainTables;   // tables of TrackedRoutes.sqlite
    std::string localTables;  // tables of TrackedRoutes_local.sqlite ("" = no file)
  };
  // The main store knows itself for the cloud mirror from its first write, whatever the sync
  // setting.
  const std::string mirror =
      "_MirrorCount\n_MirrorKey\n_MirrorNaming\n_MirrorRecord\n_MirrorShortfall\n_MirrorState\n";
  const std::string all =
      "RouteInfo\nRouteInfoDeleted\nRouteInfoInterrupted\nRoutePoint\nRoutePointInterrupted\n_"
      "Metadata\n" +
      mirror;
  // The mirrored store keeps its history beside the trips.
  const std::string cloudTables =
      "RouteInfo\nRouteInfoDeleted\nRoutePoint\n_HistoryChange\n_HistoryTransaction\n_Metadata\n" +
      mirror + "sqlite_sequence\n";
  const Row rows[] = {
      // a fresh install with sync off: one store with every entity
      {"default", false, false, {"Default"}, all, ""},
      // sync on: the recording lives apart from the mirrored trips
      {"cloud on",
       false,
       true,
       {"Local", "Cloud"},
       cloudTables,
       "RouteInfoInterrupted\nRoutePointInterrupted\n_Metadata\n"},
      // sync turned off again: the local file is still there, so both stores open
      {"cloud was on",
       true,
       false,
       {"Local", "Cloud"},
       cloudTables,
       "RouteInfoInterrupted\nRoutePointInterrupted\n_Metadata\n"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::filesystem::remove(storeFile());
    std::filesystem::remove(localFile());
    provider.reset();
    if (row.localFileLeft) {
      makeProvider();
      loadSynchronously(true);
      provider.reset();
      std::filesystem::remove(storeFile());
    }
    makeProvider();
    EXPECT_FALSE(provider->isMigrationNeeded());
    loadSynchronously(row.cloud);
    EXPECT_TRUE(provider->isLoaded());
    std::vector<std::string> configurations;
    for (const auto& d : provider->persistentContainer()->persistentStoreDescriptions()) {
      configurations.push_back(*d.configuration);
    }
    EXPECT_EQ(configurations, row.configurations);
    EXPECT_EQ(provider->persistentContainer()->isMirrored(), false);  // no mirroring factory
    if (row.localTables.empty()) {
      EXPECT_FALSE(std::filesystem::exists(localFile()));
    } else {
      EXPECT_EQ(storage_test::tables(localFile()), row.localTables);
    }
    // Both configurations are usable through the one provider.
    storage->saveRoute(*storage_test::route(1000));
    savedStorage->saveRoute(*storage_test::route(2000));
    drain();
    EXPECT_EQ(storage->allRoutes().size(), 1u);
    EXPECT_EQ(savedStorage->allRoutes().size(), 1u);
    EXPECT_EQ(storage_test::tables(storeFile()), row.mainTables);  // the identity came first
  }
}

// A commit that a "saved" alert reports is on disk before the alert, whatever the sync setting:
// every store's connections, the mirror's own included, commit with synchronous FULL.
TEST_F(CoreDataProviderTest, EveryStoreCommitsDurablyInEveryLayout) {
  struct Row {
    const char* what;
    bool localFileLeft;
    bool cloud;
  };
  const Row rows[] = {
      {"sync off", false, false}, {"sync on", false, true}, {"sync was on", true, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    provider.reset();
    std::filesystem::remove(storeFile());
    std::filesystem::remove(localFile());
    if (row.localFileLeft) {
      makeProvider();
      loadSynchronously(true);
      provider.reset();
    }
    makeProvider();
    loadSynchronously(row.cloud);
    ASSERT_TRUE(provider->isLoaded());
    auto coordinator = provider->persistentContainer()->persistentStoreCoordinator();
    const auto stores = coordinator->persistentStores();
    auto lease = coordinator->leaseConnection();
    ASSERT_TRUE(lease);
    for (std::size_t i = 0; i < stores.size(); ++i) {
      SCOPED_TRACE(*stores[i].configuration);
      EXPECT_EQ(stores[i].synchronous, platform::SynchronousMode::full);
      const std::string alias = i == 0 ? "main" : "s" + std::to_string(i);
      EXPECT_EQ(
          lease.value().database().queryValue("PRAGMA " + alias + ".synchronous")->integerValue(),
          2)
          << "FULL";
      auto own = coordinator->openStoreConnection(stores[i].url);
      ASSERT_TRUE(own);
      EXPECT_EQ(own.value()->queryValue("PRAGMA synchronous")->integerValue(), 2);
    }
  }
}

/// The order the writes ran in, by name.
struct RunOrder {
  DatabaseProvider::WriteBlock record(std::string name) {
    return [this, name](platform::ManagedObjectContext&) {
      std::lock_guard lock(mutex);
      names.push_back(name);
    };
  }
  std::mutex mutex;
  std::vector<std::string> names;  // guarded by mutex
};

TEST_F(CoreDataProviderTest, WritesQueuedBeforeLoadingWaitAndRunByPriority) {
  makeProvider();
  RunOrder run;
  auto record = [&](std::string name) { return run.record(std::move(name)); };
  const auto& order = run.names;
  // Queued while nothing is loaded: they wait, and none is lost.
  provider->enqueue(QueuePriority::normal, record("normal 1"));
  provider->enqueue(QueuePriority::veryLow, record("very low"));
  provider->enqueue(QueuePriority::normal, record("normal 2"));
  provider->enqueue(QueuePriority::veryHigh, record("very high"));
  EXPECT_FALSE(provider->waitUntilWritesFinished());  // cannot run yet
  EXPECT_TRUE(order.empty());
  loadSynchronously();
  drain();
  EXPECT_EQ(order, (std::vector<std::string>{"very high", "normal 1", "normal 2", "very low"}));
}

TEST_F(CoreDataProviderTest, WriteThatChangesNothingDoesNotSave) {
  loadSynchronously();
  savedStorage->addTombstones({6});  // the load's first write names the store first
  drain();
  // data_version of a connection of our own moves exactly when another connection commits.
  auto watcher = platform::Database::open(storeFile(), platform::Database::OpenMode::readOnly);
  auto version = [&] { return *watcher->get()->queryValue("PRAGMA data_version")->integerValue(); };
  auto before = version();
  provider->enqueue(QueuePriority::normal, [&](platform::ManagedObjectContext& c) {
    auto o = c.insertNewObject("RouteInfoDeleted");
    c.deleteObject(o);  // net: nothing
    EXPECT_FALSE(c.hasChanges());
  });
  provider->enqueue(QueuePriority::normal, [&](platform::ManagedObjectContext& c) {
    EXPECT_TRUE(c.fetch(platform::FetchRequest("RouteInfo")));  // a read changes nothing either
  });
  drain();
  EXPECT_EQ(version(), before);  // nothing was committed
  savedStorage->addTombstones({7});
  drain();
  EXPECT_NE(version(), before);
}

TEST_F(CoreDataProviderTest, AGroupThatChangedNothingLeavesTheStoreFreeForOtherConnections) {
  loadSynchronously();
  drain();
  // An update that matches nothing still begins the transaction; the writer keeps its context
  // for the groups after, so it must end that transaction with the group.
  provider->enqueue(QueuePriority::normal, [](platform::ManagedObjectContext& c) {
    platform::FetchRequest none("RouteInfoDeleted");
    none.predicate = platform::Predicate::equal("identifier", platform::Value::unsigned64(404));
    auto updated = c.updateFirst(none, {{"identifier", platform::Value::unsigned64(405)}});
    ASSERT_TRUE(updated);
    EXPECT_FALSE(updated.value());
  });
  drain();
  auto other = platform::Database::open(storeFile(), platform::Database::OpenMode::readWrite);
  ASSERT_TRUE(other->get()->execute("PRAGMA busy_timeout = 0"));  // a held lock fails at once
  EXPECT_TRUE(other->get()->execute("INSERT INTO RouteInfoDeleted (identifier) VALUES (9)"));
  savedStorage->addTombstones({7});
  drain();
  auto stored = savedStorage->deletedIdentifiers().value_or(std::vector<std::uint64_t>{});
  std::sort(stored.begin(), stored.end());
  EXPECT_EQ(stored, (std::vector<std::uint64_t>{7, 9}));
}

TEST_F(CoreDataProviderTest, MigrationModeDrainsEveryQueuedWriteBeforeLoadedAndCompletion) {
  makeProvider();
  std::atomic<int> ran = 0;
  std::atomic<bool> sawLoaded = false;
  bool completed = false;
  ContatinerLoadingConfig config;
  config.isAddedAsync = true;
  config.migrationBlock = [&] {
    EXPECT_TRUE(provider->isInMigration());
    for (int i = 0; i < 25; ++i) {
      provider->enqueue(QueuePriority::veryHigh, [&, i](platform::ManagedObjectContext& c) {
        if (provider->isLoaded()) sawLoaded = true;
        c.insertNewObject("RouteInfoDeleted")->setInteger("identifier", std::int64_t{i});
        ++ran;
      });
    }
  };
  config.completionBlock = [&] {
    completed = true;
    EXPECT_EQ(ran, 25);
    EXPECT_TRUE(provider->isLoaded());
  };
  provider->performContainerLoading(config);
  EXPECT_FALSE(provider->isLoaded());
  held.runAll();  // the global queue's turn
  EXPECT_TRUE(provider->isLoaded());
  EXPECT_FALSE(provider->isInMigration());
  EXPECT_EQ(ran, 25);
  EXPECT_FALSE(sawLoaded);
  EXPECT_FALSE(completed);  // on the main queue
  env.runUntilIdle();
  EXPECT_TRUE(completed);
  EXPECT_EQ(savedStorage->deletedIdentifiers()->size(), 25u);
  EXPECT_TRUE(logger->contains(LogPriority::info, "Persistent store migration is finished"));
}

TEST_F(CoreDataProviderTest, FetchAndDeleteWhileLoading) {
  makeProvider();
  ContatinerLoadingConfig config;
  config.isAddedAsync = true;
  provider->performContainerLoading(config);  // container made, stores not yet added
  auto view = provider->viewContext();
  EXPECT_EQ(provider->fetch("RouteInfo", std::nullopt, {}, false, *view, "PersistentRoute"),
            std::nullopt);
  bool completion = false;
  provider->deleteObjects("RouteInfo", platform::Predicate::truePredicate(), *view,
                          [&] { completion = true; });
  EXPECT_FALSE(completion);  // nothing was deleted, so nothing is reported as deleted
  EXPECT_TRUE(
      logger->contains(LogPriority::warning, "Delete of RouteInfo asked before the store loaded"));
  // A second load request while a container exists does nothing.
  provider->performContainerLoading(ContatinerLoadingConfig{});
  EXPECT_FALSE(provider->isLoaded());
  held.runAll();
  EXPECT_TRUE(provider->isLoaded());
  EXPECT_EQ(provider->fetch("RouteInfo", std::nullopt, {}, false, *view, "PersistentRoute")->size(),
            0u);
}

TEST_F(CoreDataProviderTest, AStoreThatCannotBeKeptByAHardLinkIsLoggedAndLoads) {
  // As on a FAT or exFAT disk: only a rescue on a full disk misses the link.
  korvane::testing_support::NoHardLinks noHardLinks;
  loadSynchronously();
  EXPECT_TRUE(provider->isLoaded());
  EXPECT_TRUE(logger->contains(LogPriority::warning,
                               "TrackedRoutes.sqlite: the store file cannot be kept by a hard link "
                               "beside it: Operation not permitted; a rescue of the file needs "
                               "room for a copy of it"));
}

TEST_F(CoreDataProviderTest, CorruptStoreIsLoggedLeftUntouchedAndProviderStaysUnloaded) {
  {
    std::ofstream out(storeFile(), std::ios::binary);
    out << std::string(10000, '\x13') << "not a database";
  }
  std::string before = storage_test::readBytes(storeFile());
  makeProvider();
  EXPECT_FALSE(provider->isMigrationNeeded());
  bool completed = false;
  ContatinerLoadingConfig config;
  config.completionBlock = [&] { completed = true; };
  provider->performContainerLoading(config);
  EXPECT_FALSE(provider->isLoaded());
  EXPECT_FALSE(completed);
  EXPECT_TRUE(logger->contains(LogPriority::error, "Failed to load persistent store description "));
  EXPECT_EQ(storage_test::readBytes(storeFile()), before);
  // Writes asked meanwhile are neither run against the bad file nor lost.
  storage->saveRoute(*storage_test::route(5000));
  EXPECT_FALSE(provider->waitUntilWritesFinished());
  EXPECT_EQ(storage_test::readBytes(storeFile()), before);
  // The failure is a state of its own, with its reason.
  ASSERT_TRUE(provider->loadError());
  EXPECT_EQ(provider->loadError()->code, platform::StoreError::Code::notADatabase);
  EXPECT_FALSE(provider->hasUnresolvedWriteFailure());
  // At the end they cannot be stored: that is said in the log and counted, not hidden.
  provider->close();
  EXPECT_TRUE(logger->contains(LogPriority::error, "1 queued writes dropped: no store is loaded"));
  EXPECT_EQ(provider->failedWriteCount(), 1u);
  EXPECT_TRUE(provider->hasUnresolvedWriteFailure());
  EXPECT_EQ(storage_test::readBytes(storeFile()), before);
}

TEST_F(CoreDataProviderTest, TwoStoresLoadTogetherAndSubscribeOncePerLoad) {
  makeProvider();
  int completions = 0;
  ContatinerLoadingConfig config;
  config.isCloudEnabled = true;
  config.completionBlock = [&] { ++completions; };
  provider->performContainerLoading(config);
  EXPECT_TRUE(provider->isLoaded());
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(cloud->saveRequests().size(), 1u);
  EXPECT_EQ(cloud->saveRequests()[0].recordType, "CD_RouteInfo");
  // A reload with cloud on subscribes again, under the same identifier.
  std::optional<platform::Result<void, platform::StoreError>> reloaded;
  provider->reloadContainer(true, [&](auto result) { reloaded = result; });
  held.runAll();
  env.runUntilIdle();
  ASSERT_TRUE(reloaded);
  EXPECT_TRUE(reloaded->ok());
  EXPECT_EQ(cloud->saveRequests().size(), 2u);
  cloud->deliverAnswers();
  EXPECT_EQ(cloud->privateCloudDatabase()->subscriptions().size(), 1u);
  EXPECT_EQ(logger->count("Subscription was setuped for record CD_RouteInfo"), 2u);
}

TEST_F(CoreDataProviderTest, StoreThatFailsKeepsProviderUnloadedAndReloadReportsIt) {
  {
    std::ofstream out(localFile(), std::ios::binary);
    out << std::string(5000, 'z');
  }
  const std::string junk = storage_test::readBytes(localFile());
  makeProvider();
  // Without cloud sync a junk local file blocks nothing: the main store loads alone.
  loadSynchronously();
  EXPECT_TRUE(provider->isLoaded());
  EXPECT_EQ(provider->loadError(), std::nullopt);
  EXPECT_TRUE(logger->contains(LogPriority::error, "The local store cannot be read"));
  // With it on the local store is needed: the load fails, the reload says why.
  bool completed = false;
  std::optional<platform::Result<void, platform::StoreError>> reloaded;
  provider->reloadContainer(true, [&](auto result) {
    completed = true;
    reloaded = result;
  });
  held.runAll();
  env.runUntilIdle();
  ASSERT_TRUE(completed);  // the caller hears about it
  ASSERT_FALSE(reloaded->ok());
  EXPECT_EQ(reloaded->error().code, platform::StoreError::Code::notADatabase);
  EXPECT_FALSE(provider->isLoaded());
  ASSERT_TRUE(provider->loadError());
  EXPECT_EQ(provider->loadError()->code, platform::StoreError::Code::notADatabase);
  EXPECT_EQ(storage_test::readBytes(localFile()), junk);
}

TEST_F(CoreDataProviderTest, FailedSaveIsLoggedAndLaterWritesGoOn) {
  loadSynchronously();
  {
    auto db = platform::Database::open(storeFile(), platform::Database::OpenMode::readWrite);
    ASSERT_TRUE(
        db->get()->execute("CREATE TRIGGER refuse BEFORE INSERT ON RouteInfoDeleted "
                           "WHEN NEW.identifier = 13 BEGIN SELECT RAISE(ABORT, 'no room'); END"));
  }
  savedStorage->addTombstones({12, 13});  // one write: both or neither
  savedStorage->addTombstones({14});
  drain();
  EXPECT_TRUE(logger->contains(LogPriority::error, "Could not save / update: no room, {"));
  EXPECT_EQ(savedStorage->deletedIdentifiers(), (std::vector<std::uint64_t>{14}));
}

// Tombstones as another connection sees them: committed ones only.
class CommittedTombstones {
 public:
  explicit CommittedTombstones(const std::filesystem::path& store)
      : db_(std::move(
            platform::Database::open(store, platform::Database::OpenMode::readOnly).value())) {}
  std::int64_t operator()() const {
    return *db_->queryValue("SELECT count(*) FROM RouteInfoDeleted")->integerValue();
  }

 private:
  std::unique_ptr<platform::Database> db_;
};

/// The outcome of each write, by name, in the order the writes ended.
struct Outcomes {
  DatabaseProvider::WriteCompletion of(std::string name) {
    return [this, name](const std::optional<platform::StoreError>& error) {
      std::lock_guard lock(mutex);
      ended.push_back(name + (error ? ": " + error->description : ": stored"));
    };
  }
  std::mutex mutex;
  std::vector<std::string> ended;  // guarded by mutex
};

TEST_F(CoreDataProviderTest, WritesWaitingTogetherCommitAsOneAndFailAlone) {
  loadSynchronously();
  {
    auto db = platform::Database::open(storeFile(), platform::Database::OpenMode::readWrite);
    ASSERT_TRUE(
        db->get()->execute("CREATE TRIGGER refuse BEFORE INSERT ON RouteInfoDeleted "
                           "WHEN NEW.identifier = 13 BEGIN SELECT RAISE(ABORT, 'no room'); END"));
  }
  const CommittedTombstones committed(storeFile());
  QueueHold hold(*provider);
  Outcomes outcomes;
  std::vector<std::string> seen;  // the queue runs one write at a time
  auto tombstone = [&](std::uint64_t id, std::function<void()> also = {}) {
    return provider->enqueue(
        QueuePriority::normal,
        [&, id, also](platform::ManagedObjectContext& c) {
          DeletedRouteRepository(provider).insert({id}, c);
          if (also) also();
        },
        {}, outcomes.of(std::to_string(id)));
  };
  tombstone(12);
  tombstone(13);
  auto fourteen = tombstone(
      14, [&] { seen.push_back("14 with " + std::to_string(committed()) + " committed"); });
  provider->enqueue(QueuePriority::veryHigh, [&](platform::ManagedObjectContext&) {
    seen.push_back("very high, queued last");
  });
  // What depends on a waiting write runs after that write's group committed.
  provider->enqueue(QueuePriority::normal,
                    [&](platform::ManagedObjectContext&) {
                      seen.push_back("after 14 with " + std::to_string(committed()) + " committed");
                    },
                    {fourteen});
  hold.release();
  drain();

  EXPECT_EQ(seen, (std::vector<std::string>{"very high, queued last", "14 with 0 committed",
                                            "after 14 with 2 committed"}));
  // Each write hears its own outcome once the group committed; the refused one alone failed.
  EXPECT_EQ(outcomes.ended, (std::vector<std::string>{"12: stored", "13: no room", "14: stored"}));
  EXPECT_EQ(provider->failedWriteCount(), 1u);
  EXPECT_TRUE(logger->contains(LogPriority::error, "Could not save / update: no room, {"));
  EXPECT_EQ(savedStorage->deletedIdentifiers(), (std::vector<std::uint64_t>{12, 14}));
}

// A group that both fails a write and commits pages ends its writes in the queue's order: the
// failure episode stands after it as its last write left it.
TEST_F(CoreDataProviderTest, AGroupThatFailsAWriteAndCommitsPagesLeavesTheEpisodeAsItsLastWrite) {
  loadSynchronously();
  {
    auto db = platform::Database::open(storeFile(), platform::Database::OpenMode::readWrite);
    ASSERT_TRUE(db->get()->execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON RouteInfoDeleted "
        "WHEN NEW.identifier % 10 = 3 BEGIN SELECT RAISE(ABORT, 'no room'); END"));
  }
  std::atomic<int> recoveries{0};  // told on the writer thread
  const auto recovered =
      provider->notifications().addObserver(DatabaseProvider::kWritesRecoveredNotification,
                                            [&](const platform::Notification&) { ++recoveries; });
  struct Row {
    std::vector<std::uint64_t> group;  // in queue order; identifiers ending in 3 are refused
    bool failingAfter;
    int recoveriesAfter;
  };
  const Row rows[] = {
      {{12, 13}, true, 0},   // stored, then refused: the episode starts
      {{23, 24}, false, 1},  // refused, then stored: the commit wrote, the episode ends
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.group));
    {
      QueueHold hold(*provider);
      for (const std::uint64_t id : row.group) savedStorage->addTombstones({id});
      hold.release();
    }
    drain();
    EXPECT_EQ(provider->hasUnresolvedWriteFailure(), row.failingAfter);
    EXPECT_EQ(recoveries, row.recoveriesAfter);
  }
  EXPECT_EQ(savedStorage->deletedIdentifiers(), (std::vector<std::uint64_t>{12, 24}));
}

// A trip saved as a recording ends it (points at normal priority, then the header at very high)
// and read at once, while the writer is still busy with an earlier write: the read waits for both
// and sees the whole trip. A read inside a write does not wait for the queue it runs in.
TEST_F(CoreDataProviderTest, AReadSeesEveryWriteQueuedBeforeIt) {
  loadSynchronously();
  drain();
  QueueHold hold(*provider);
  // Released when the read says it waits: before that, the writes cannot have run.
  logger->whenWritten("A read waits for the writes queued before it", [&] { hold.release(); });
  auto trip = storage_test::route(
      1000, {storage_test::point(1000), storage_test::point(1001), storage_test::point(1002)});
  savedStorage->savePoints(trip->locationPointsArray(), trip->routeID());
  savedStorage->saveRoute(*trip);
  std::optional<std::size_t> readInsideAWrite;
  savedStorage->saveRoute(*trip, [&](bool) {
    readInsideAWrite = savedStorage->allRoutes().size();  // on the writer thread
  });

  const auto read = savedStorage->extendedRoute(trip->routeID(), WithPoints::yes);
  ASSERT_TRUE(read) << "the header queued before the read was not seen";
  EXPECT_EQ(read->pointsCount(), 3);
  EXPECT_EQ(read->model()->locationPointsArray().size(), 3u);
  EXPECT_EQ(logger->count("A read waits for the writes queued before it"), 1u);
  drain();
  EXPECT_EQ(readInsideAWrite, 1u);
  // Nothing queued: nothing to wait for.
  EXPECT_EQ(savedStorage->allRoutes().size(), 1u);
  EXPECT_EQ(logger->count("A read waits for the writes queued before it"), 1u);
}

TEST_F(CoreDataProviderTest, WritesQueuedTogetherAreCommittedTogether) {
  loadSynchronously();
  drain();
  const CommittedTombstones committed(storeFile());
  std::int64_t seenByTheSecond = -1;
  // The queue is idle: without enqueueTogether the first write could start and commit alone.
  provider->enqueueTogether([&] {
    savedStorage->addTombstones({21});
    provider->enqueue(QueuePriority::normal,
                      [&](platform::ManagedObjectContext&) { seenByTheSecond = committed(); });
  });
  drain();
  EXPECT_EQ(seenByTheSecond, 0);
  EXPECT_EQ(committed(), 1);
}

// The recorder queues a point (normal) and its header (very high) together: they run in the
// queue's order, with the writes queued apart, and a write of theirs that waits for another
// waits alone.
TEST_F(CoreDataProviderTest, WritesQueuedTogetherRunInTheQueuesOrderAndWaitOnlyForTheirOwn) {
  makeProvider();
  RunOrder run;
  auto record = [&](std::string name) { return run.record(std::move(name)); };
  auto earlier = provider->enqueue(QueuePriority::veryLow, record("earlier, very low"));
  provider->enqueueTogether([&] {
    provider->enqueue(QueuePriority::normal, record("point"));
    provider->enqueue(QueuePriority::veryHigh, record("header"));
    provider->enqueue(QueuePriority::veryHigh, record("after the very low one"), {earlier});
  });
  provider->enqueue(QueuePriority::veryHigh, record("very high, queued apart"));
  loadSynchronously();
  drain();
  EXPECT_EQ(run.names, (std::vector<std::string>{"header", "very high, queued apart", "point",
                                                 "earlier, very low", "after the very low one"}));
}

// Writes queued together share their queue's work, not their fate: each is reported when none
// can be stored.
TEST_F(CoreDataProviderTest, WritesQueuedTogetherAreEachDroppedWhenNoStoreLoads) {
  makeProvider();
  Outcomes outcomes;
  provider->enqueueTogether([&] {
    provider->enqueue(
        QueuePriority::normal, [](platform::ManagedObjectContext&) {}, {}, outcomes.of("point"));
    provider->enqueue(
        QueuePriority::veryHigh, [](platform::ManagedObjectContext&) {}, {}, outcomes.of("header"));
  });
  provider->close();
  EXPECT_TRUE(logger->contains(LogPriority::error, "2 queued writes dropped: no store is loaded"));
  EXPECT_EQ(provider->failedWriteCount(), 2u);
  std::sort(outcomes.ended.begin(), outcomes.ended.end());
  EXPECT_EQ(outcomes.ended,
            (std::vector<std::string>{"header: no store is loaded", "point: no store is loaded"}));
}

using testing_support::FaultyDisk;

class FaultyStoreTest : public FaultyDisk, public StoreFixture {
 protected:
  /// Counts the provider's failure and recovery notifications.
  void observe() {
    failedObserver = provider->notifications().addObserver(
        DatabaseProvider::kWriteFailedNotification, [this](const platform::Notification& n) {
          std::lock_guard lock(mutex);
          failures.push_back(std::any_cast<platform::StoreError>(n.userInfo));
        });
    recoveredObserver = provider->notifications().addObserver(
        DatabaseProvider::kWritesRecoveredNotification,
        [this](const platform::Notification&) { ++recoveries; });
  }
  std::mutex mutex;
  std::vector<platform::StoreError> failures;  // guarded by mutex
  std::atomic<int> recoveries{0};
  platform::ObserverToken failedObserver, recoveredObserver;
};

TEST_F(FaultyStoreTest, EveryFailedWriteIsReportedAndTheFirstStoredOneEndsTheEpisode) {
  loadSynchronously();
  observe();
  std::vector<std::optional<platform::StoreError>> outcomes;  // in write order
  auto tombstone = [&](std::uint64_t id) {
    provider->enqueue(
        QueuePriority::normal,
        [&, id](platform::ManagedObjectContext& c) {
          DeletedRouteRepository(provider).insert({id}, c);
        },
        {}, [&](const std::optional<platform::StoreError>& e) { outcomes.push_back(e); });
  };
  tombstone(1);
  drain();
  struct Fault {
    const char* what;
    std::function<void()> inject;
  };
  const Fault faults[] = {
      {"the disk is full", [&] { disk.failWritesFromNow(SQLITE_FULL); }},
      {"the device fails", [&] { disk.failWritesFromNow(SQLITE_IOERR_WRITE); }},
      {"syncing fails", [&] { disk.failSyncsFrom(disk.syncs() + 1); }},
  };
  std::uint64_t next = 10;
  for (const Fault& fault : faults) {
    SCOPED_TRACE(fault.what);
    outcomes.clear();
    failures.clear();
    recoveries = 0;
    fault.inject();
    tombstone(next++);
    tombstone(next++);
    drain();
    EXPECT_TRUE(provider->hasUnresolvedWriteFailure());
    disk.heal();
    tombstone(next++);
    drain();
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_TRUE(outcomes[0] && outcomes[1]);
    EXPECT_FALSE(outcomes[2]);
    ASSERT_EQ(failures.size(), 2u);  // one notification per failed write, with its error
    EXPECT_EQ(failures[0].sqliteCode & 0xff, outcomes[0]->sqliteCode & 0xff);
    EXPECT_FALSE(failures[0].description.empty());
    EXPECT_EQ(recoveries, 1);
    EXPECT_FALSE(provider->hasUnresolvedWriteFailure());
    // Only the stored write is there; the store is sound.
    auto stored = savedStorage->deletedIdentifiers();
    ASSERT_TRUE(stored);
    EXPECT_EQ(std::count(stored->begin(), stored->end(), next - 1), 1);
    EXPECT_EQ(std::count(stored->begin(), stored->end(), next - 2), 0);
    EXPECT_EQ(std::count(stored->begin(), stored->end(), next - 3), 0);
    EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "PRAGMA integrity_check"), "ok\n");
  }
  EXPECT_EQ(provider->failedWriteCount(), 6u);
  EXPECT_EQ(logger->count("Could not save / update: "), 6u);  // the log lines stay
}

TEST_F(FaultyStoreTest, AGroupWhoseCommitFailsFailsEachOfItsWritesAndStoresNone) {
  loadSynchronously();
  observe();
  const CommittedTombstones committed(storeFile());
  QueueHold hold(*provider);
  Outcomes outcomes;
  for (const std::uint64_t id : {31, 32, 33}) {
    provider->enqueue(
        QueuePriority::normal,
        [&, id](platform::ManagedObjectContext& c) {
          DeletedRouteRepository(provider).insert({id}, c);
        },
        {}, outcomes.of(std::to_string(id)));
  }
  disk.failSyncsFrom(disk.syncs() + 1);  // the commit cannot reach the disk
  hold.release();
  drain();
  ASSERT_EQ(outcomes.ended.size(), 3u);
  for (const auto& outcome : outcomes.ended) EXPECT_EQ(outcome.find(": stored"), std::string::npos);
  EXPECT_EQ(failures.size(), 3u);
  EXPECT_EQ(committed(), 0);
  disk.heal();
  savedStorage->addTombstones({34});
  drain();
  EXPECT_EQ(recoveries, 1);
  EXPECT_EQ(savedStorage->deletedIdentifiers(), (std::vector<std::uint64_t>{34}));
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "PRAGMA integrity_check"), "ok\n");
}

// On a full disk a write that needs no page written still succeeds: it does what it was asked,
// but tells nothing of the disk, so the failure stands and no recovery is announced.
TEST_F(FaultyStoreTest, AWriteThatNeedsNoPageWrittenDoesNotEndTheEpisode) {
  loadSynchronously();
  observe();
  const auto trip = storage_test::route(1000);
  trip->setName("Morning");
  storage->saveRoute(*trip);
  drain();
  disk.failWritesFromNow();
  trip->setName("Evening");
  storage->saveRoute(*trip);  // the episode begins
  drain();
  ASSERT_EQ(failures.size(), 1u);
  ASSERT_TRUE(provider->hasUnresolvedWriteFailure());

  struct Row {
    const char* what;
    std::function<void(std::function<void(bool)> stored)> write;
  };
  const Row rows[] = {
      {"a write that changes nothing",
       [&](std::function<void(bool)> stored) {
         provider->enqueue(
             QueuePriority::normal, [](platform::ManagedObjectContext&) {}, {},
             [stored](const std::optional<platform::StoreError>& e) { stored(!e); });
       }},
      {"the header set again to the values its row holds",
       [&](std::function<void(bool)> stored) {
         trip->setName("Morning");
         storage->saveRoute(*trip, stored);
       }},
      {"the check of the store files (it tells no caller)",
       [&](std::function<void(bool)>) { provider->queueStoreFileCheck(); }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::atomic<int> told{-1};  // not told
    row.write([&](bool stored) { told = stored; });
    drain();
    EXPECT_NE(told, 0) << "it did what it was asked";
    EXPECT_EQ(recoveries, 0);
    EXPECT_TRUE(provider->hasUnresolvedWriteFailure());
    EXPECT_FALSE(logger->contains(LogPriority::info, "Writes are stored again"));
  }
  EXPECT_EQ(failures.size(), 1u);

  disk.heal();
  trip->setName("Night");
  storage->saveRoute(*trip);
  drain();
  EXPECT_EQ(recoveries, 1);
  EXPECT_FALSE(provider->hasUnresolvedWriteFailure());
  const auto stored = storage->fetchAllRoutes();
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->size(), 1u);
  EXPECT_EQ(stored->front()->name(), "Night");
}

// A store file damaged by another program while the app runs, as a user's tools or a failing
// disk do. SQLite cannot tell; the provider notices within the run: a file or log removed,
// replaced or cut short at the next commit, damaged first pages by the check that runs every
// few minutes (and when the provider closes). The write, or the check, then fails as a failed
// write does (logged, announced, counted as unresolved), and every later write fails unrun:
// nothing more goes into the damaged file.
// What another program does to a store file under the app.
void replaceByACopy(const std::filesystem::path& file) {
  const auto copy = file.parent_path() / "copy.sqlite";
  std::filesystem::copy_file(file, copy);
  std::filesystem::rename(copy, file);  // the same bytes, but another file
}

std::function<void(const std::filesystem::path&)> cutTo(std::uintmax_t halves) {
  return [halves](const std::filesystem::path& file) {
    std::filesystem::resize_file(file, std::filesystem::file_size(file) * halves / 2);
  };
}

void removeTheLog(const std::filesystem::path& file) {
  std::filesystem::remove(file.string() + "-wal");
}

void flipPageTwo(const std::filesystem::path& file) {
  std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
  std::string page(200, '\0');
  bytes.seekg(4096);  // the second page, a table's root
  bytes.read(page.data(), 200);
  for (char& c : page) c = static_cast<char>(~c);
  bytes.seekp(4096);
  bytes.write(page.data(), 200);
}

/// Carries what the store's write-ahead log holds into the file itself, where damage reaches it.
void checkpoint(const std::filesystem::path& file) {
  auto db = platform::Database::open(file, platform::Database::OpenMode::readWrite);
  ASSERT_TRUE(db->get()->execute("PRAGMA wal_checkpoint(FULL)"));
}

TEST_F(FaultyStoreTest, AStoreFileDamagedUnderTheAppIsNoticedWithinTheRun) {
  const auto replace = replaceByACopy;
  const auto cut = cutTo;
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    bool noticedByTheNextCommit;  // else by the quick check, on the clock
    const char* says;
    const char* toldAs;  // the log line's start: damage only where SQLite found it
  };
  const char* changed = "The store file changed under the app: ";
  const Case cases[] = {
      {"replaced", replace, true, "The store file was replaced by another file while in use",
       changed},
      {"truncated", cut(0), true, "The store file was cut short while in use: 0 of ", changed},
      {"cut in half", cut(1), true, "The store file was cut short while in use: ", changed},
      {"its log removed", removeTheLog, true,
       "The store's write-ahead log was removed while in use", changed},
      {"200 bytes flipped", flipPageTwo, false, "database disk image is malformed",
       "SQLite found the store file damaged: "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (provider) provider->close();
    provider.reset();
    for (const auto& file : platform::files::list(documents)) {
      if (file.filename().string().starts_with("TrackedRoutes")) std::filesystem::remove_all(file);
    }
    logger->clear();
    {
      std::lock_guard lock(mutex);
      failures.clear();
    }
    loadSynchronously();
    observe();
    provider->checkStoreFilesEvery(env.runLoop(), CoreDataProvider::kStoreFileCheckInterval);
    auto trip = storage_test::route(1000, {storage_test::point(1000), storage_test::point(1001)});
    savedStorage->savePoints(trip->locationPointsArray(), trip->routeID());
    savedStorage->saveRoute(*trip);
    drain();
    checkpoint(storeFile());
    c.damage(storeFile());

    Outcomes outcomes;
    savedStorage->saveRoute(*trip, [&](bool stored) {
      std::lock_guard lock(outcomes.mutex);
      outcomes.ended.push_back(stored ? "stored" : "failed");
    });
    drain();
    EXPECT_EQ(provider->isDamaged(), c.noticedByTheNextCommit);
    if (!c.noticedByTheNextCommit) {
      env.advance(CoreDataProvider::kStoreFileCheckInterval);
      drain();
    }
    EXPECT_TRUE(provider->isDamaged());
    EXPECT_TRUE(provider->hasUnresolvedWriteFailure());
    EXPECT_TRUE(logger->contains(LogPriority::error, std::string(c.toldAs) + c.says));
    {
      std::lock_guard lock(mutex);
      ASSERT_FALSE(failures.empty());
      EXPECT_EQ(failures.front().code, platform::StoreError::Code::corrupt);
      EXPECT_TRUE(failures.front().description.starts_with(c.says)) << failures.front().description;
    }
    // Nothing more is written to it: a later write fails unrun, with the same reason.
    savedStorage->addTombstones({7});
    savedStorage->saveRoute(*trip, [&](bool stored) {
      std::lock_guard lock(outcomes.mutex);
      outcomes.ended.push_back(stored ? "stored later" : "failed later");
    });
    drain();
    EXPECT_EQ(outcomes.ended, (std::vector<std::string>{
                                  c.noticedByTheNextCommit ? "failed" : "stored", "failed later"}));
    EXPECT_TRUE(
        logger->contains(LogPriority::error, std::string("Could not save / update: ") + c.says));
  }
}

// Once damage is noticed, what the run committed is kept whole in a dated rescue folder beside
// the store (named in the log line and in the error every write then hears). A file another
// program replaced: the store as the app's open connection reads it, a copy of what the path
// holds, and the write-ahead log, moved away from the path, which keeps the other program's
// file. A file SQLite found damaged, still the app's own: moved from its path into the folder
// with its log, not a byte copied, so the next start makes a new store. No connection
// checkpoints into the damaged file or deletes the log when it closes.
TEST_F(FaultyStoreTest, ADamagedStoreKeepsWhatTheRunCommitted) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> damage;
    bool sqliteFoundIt;  // else another program changed the file
  };
  const Case cases[] = {
      {"replaced", replaceByACopy, false},
      {"200 bytes flipped", flipPageTwo, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto& file : platform::files::list(documents)) {
      if (file.filename().string().starts_with("TrackedRoutes")) std::filesystem::remove_all(file);
    }
    logger->clear();
    loadSynchronously();
    provider->checkStoreFilesEvery(env.runLoop(), CoreDataProvider::kStoreFileCheckInterval);
    auto early = storage_test::route(1000, {storage_test::point(1000)});
    savedStorage->saveRoute(*early);
    drain();
    checkpoint(storeFile());
    auto late = storage_test::route(2000, {storage_test::point(2000)});
    savedStorage->saveRoute(*late);  // committed into the log alone
    drain();
    c.damage(storeFile());
    const auto damaged = platform::files::read(storeFile());

    savedStorage->addTombstones({7});
    drain();
    env.advance(CoreDataProvider::kStoreFileCheckInterval);
    drain();
    ASSERT_TRUE(provider->isDamaged());
    const auto damage = provider->lastDamage();
    ASSERT_TRUE(damage->userInfo.contains(CoreDataProvider::kRescueFolderKey));
    const std::filesystem::path rescue = damage->userInfo.at(CoreDataProvider::kRescueFolderKey);
    EXPECT_EQ(rescue.parent_path(), documents);
    EXPECT_TRUE(rescue.filename().string().starts_with("TrackedRoutes.sqlite rescue 20")) << rescue;
    EXPECT_EQ(RescuedTrips::of(*damage)->damagedStoreFile, c.sqliteFoundIt);
    const auto lines = logger->lines();
    const std::string toldAs = c.sqliteFoundIt ? "SQLite found the store file damaged: "
                                               : "The store file changed under the app: ";
    const std::string kept =
        c.sqliteFoundIt ? "the store file SQLite found damaged is kept as it was, with what the "
                          "run committed, in " +
                              rescue.string()
                        : "what the run committed is kept in " + rescue.string();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const auto& line) {
      return line.priority == LogPriority::error && line.message.starts_with(toldAs) &&
             line.message.find(kept) != std::string::npos &&
             line.message.find("was read with damaged pages") == std::string::npos;
    }));
    // Compared whole, not printed: the bytes are a binary file.
    const auto atThePath =
        rescue / (c.sqliteFoundIt ? "found damaged" : "found at the path") / "TrackedRoutes.sqlite";
    EXPECT_TRUE(platform::files::read(atThePath) == damaged);
    const auto movedLog =
        platform::files::read(rescue / (c.sqliteFoundIt ? "found damaged" : "write-ahead log") /
                              "TrackedRoutes.sqlite-wal");
    ASSERT_TRUE(movedLog);
    EXPECT_GT(movedLog->size(), 32u) << "the log holds the late trip's commit";
    EXPECT_FALSE(platform::files::exists(storeFile().string() + "-wal"));
    // Moved, never copied: the one copy of the damaged file is the one moved.
    EXPECT_EQ(platform::files::exists(rescue / "TrackedRoutes.sqlite"), !c.sqliteFoundIt);

    // The end of the run: every connection closes.
    provider->close();
    savedStorage.reset();
    storage.reset();
    provider.reset();
    if (c.sqliteFoundIt) {
      EXPECT_FALSE(platform::files::exists(storeFile())) << "a new store takes the path";
      EXPECT_TRUE(platform::files::read(atThePath) == damaged) << "nothing checkpointed into it";
    } else {
      EXPECT_TRUE(platform::files::read(storeFile()) == damaged)
          << "nothing was checkpointed into it";
    }
    EXPECT_FALSE(platform::files::exists(storeFile().string() + "-wal"))
        << "no log left to meet the file at the path";

    if (!c.sqliteFoundIt) {
      EXPECT_EQ(storage_test::sqlite3Cli(rescue / "TrackedRoutes.sqlite",
                                         "SELECT identifier FROM RouteInfo ORDER BY identifier; "
                                         "PRAGMA integrity_check"),
                "1000\n2000\nok\n");
    }
  }
}

/// Saves trip `start` with `count` points a second apart (a ten-hour drive has 36,000).
void saveTrip(korvane::CoreDataStorage& saved, double start, int count) {
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < count; ++i) points.push_back(storage_test::point(start + i));
  const auto trip = storage_test::route(start);
  saved.savePoints(points, trip->routeID());
  saved.saveRoute(*trip);
}

/// The page of the 21st leaf of the saved points' table: deep in the file, where no check of
/// the first pages reads.
std::int64_t deepPointsPage(const std::filesystem::path& store) {
  return std::stoll(storage_test::sqlite3Cli(
      store,
      "SELECT pageno FROM dbstat WHERE name = 'RoutePoint' AND pagetype = 'leaf' ORDER BY path "
      "LIMIT 1 OFFSET 20"));
}

class StoreCostTest : public FaultyStoreTest {
 protected:
  /// A first run that saves a trip of `points` points and ends as the app ends.
  void firstRun(int points) {
    if (provider) endRun();
    for (const auto& file : platform::files::list(documents)) {
      if (file.filename().string().starts_with("TrackedRoutes")) std::filesystem::remove_all(file);
    }
    loadSynchronously();
    saveTrip(*savedStorage, 1000, points);
    drain();
    endRun();
    logger->clear();
  }
  void endRun() {
    provider->close();
    savedStorage.reset();
    storage.reset();
    provider.reset();
  }
  /// A way a run goes on after a read met damage, each of which notices it.
  struct WayOn {
    const char* what;
    std::function<void()> afterTheRead;
  };
  std::vector<WayOn> waysOnAfterARead() {
    return {
        {"the next write",
         [this] {
           savedStorage->addTombstones({7});
           drain();
         }},
        {"the check on the clock",
         [this] {
           env.advance(CoreDataProvider::kStoreFileCheckInterval);
           drain();
         }},
        {"the end of the run", [this] { provider->close(); }},  // a first run resets it
    };
  }
};

// Damage in a page no check reads (the middle of a long trip's points) is met by SQLite when a
// statement reads that page; the provider notices it within the run, however the run goes on
// after the read, and goes the way of any damage found.
TEST_F(StoreCostTest, DamageSqliteMeetsInAPageItReadsIsNoticedWithinTheRun) {
  for (const WayOn& row : waysOnAfterARead()) {
    SCOPED_TRACE(row.what);
    firstRun(3000);
    storage_test::garblePage(storeFile(), deepPointsPage(storeFile()));
    loadSynchronously();
    ASSERT_TRUE(provider->isLoaded()) << "the load read the damaged page";
    provider->checkStoreFilesEvery(env.runLoop(), CoreDataProvider::kStoreFileCheckInterval);
    ASSERT_EQ(savedStorage->allRoutes().size(), 1u);
    savedStorage->route(1000, WithPoints::yes);  // meets the damage
    EXPECT_TRUE(logger->contains(LogPriority::error, "Could not fetch"));
    EXPECT_FALSE(provider->isDamaged()) << "noticed by a read, on the main thread";
    row.afterTheRead();
    EXPECT_TRUE(provider->isDamaged());
    EXPECT_TRUE(
        logger->contains(LogPriority::error,
                         "SQLite found the store file damaged: database disk image is malformed"));
  }
}

/// The rescue folders beside the store.
std::vector<std::filesystem::path> rescueFolders(const std::filesystem::path& documents) {
  std::vector<std::filesystem::path> folders;
  for (const auto& file : platform::files::list(documents)) {
    if (file.filename().string().starts_with("TrackedRoutes.sqlite rescue "))
      folders.push_back(file);
  }
  return folders;
}

// Damage SQLite meets in a page is the app's own file gone bad, not a change from outside: it is
// rescued once, by moving the file aside, and the next launch records into a new store and
// tells the rescue once; no later launch copies, moves or tells anything again.
TEST_F(StoreCostTest, DamageMetInAPageIsRescuedOnceAndTheNextLaunchRecords) {
  for (const WayOn& row : waysOnAfterARead()) {
    SCOPED_TRACE(row.what);
    firstRun(3000);
    storage_test::garblePage(storeFile(), deepPointsPage(storeFile()));
    loadSynchronously();
    provider->checkStoreFilesEvery(env.runLoop(), CoreDataProvider::kStoreFileCheckInterval);
    savedStorage->route(1000, WithPoints::yes);  // meets the damage
    row.afterTheRead();
    ASSERT_TRUE(provider->isDamaged());
    const auto rescued = RescuedTrips::of(*provider->lastDamage());
    ASSERT_TRUE(rescued);
    EXPECT_TRUE(rescued->damagedStoreFile);
    EXPECT_EQ(rescued->savedTrips, 1u) << "the trips' table reads";
    endRun();
    ASSERT_EQ(rescueFolders(documents), std::vector{rescued->folder});

    // The next launch: a new store at the path, the rescue told once, and recording goes on.
    loadSynchronously();
    ASSERT_TRUE(provider->isLoaded());
    const auto told = provider->takeUntoldRescueFolders();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told.front().folder, rescued->folder);
    EXPECT_TRUE(told.front().damagedStoreFile);
    EXPECT_EQ(told.front().savedTrips, 1u);
    EXPECT_TRUE(savedStorage->allRoutes().empty()) << "the damaged file's trips are in the folder";
    saveTrip(*savedStorage, 5000, 60);
    drain();
    EXPECT_FALSE(provider->hasUnresolvedWriteFailure());
    EXPECT_FALSE(provider->isDamaged());
    EXPECT_EQ(savedStorage->allRoutes().size(), 1u);
    endRun();

    // And the one after: nothing rescued, copied or told again.
    logger->clear();
    loadSynchronously();
    EXPECT_TRUE(provider->takeUntoldRescueFolders().empty());
    EXPECT_EQ(savedStorage->route(5000, WithPoints::yes)->locationPointsArray().size(), 60u);
    EXPECT_EQ(rescueFolders(documents), std::vector{rescued->folder});
    EXPECT_FALSE(logger->contains(LogPriority::error, "SQLite found the store file damaged"));
  }
}

// A launch, the check on the clock and the end read a few pages of a store, not the store: the
// same few for a trip of a minute and for a long drive.
TEST_F(StoreCostTest, ALoadACheckAndAnEndReadAFewPagesWhateverTheStoreHolds) {
  struct Row {
    const char* what;
    int points;
  };
  const Row rows[] = {{"one short trip", 60}, {"a long drive", 40000}};
  constexpr std::size_t kFewPages = 64;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    firstRun(row.points);
    const auto storePages = std::filesystem::file_size(storeFile()) / 4096;
    auto before = disk.databasePageReads();
    auto readSince = [&] {
      const auto read = disk.databasePageReads() - before;
      before = disk.databasePageReads();
      return read;
    };
    makeProvider();
    EXPECT_FALSE(provider->isMigrationNeeded());
    loadSynchronously();
    ASSERT_TRUE(provider->isLoaded());
    EXPECT_LT(readSince(), kFewPages) << "the load, of " << storePages << " pages";
    provider->queueStoreFileCheck();
    drain();
    EXPECT_LT(readSince(), kFewPages) << "the check, of " << storePages << " pages";
    EXPECT_FALSE(provider->isDamaged());
    endRun();
    EXPECT_LT(readSince(), kFewPages) << "the end, of " << storePages << " pages";
    if (row.points > 1000) {
      EXPECT_GT(storePages, 8 * kFewPages) << "a whole read would show";
    }
  }
}

// The files are read whole only after a run that did not end (a log left beside the store), in
// the background, a bounded slice at a time, while writes go on; damage anywhere in them is then
// noticed within the run without the app reading that page.
TEST_F(StoreCostTest, TheFilesAreReadWholeInSlicesOnlyAfterARunThatDidNotEnd) {
  struct Row {
    const char* what;
    bool killed;
    bool damaged;
  };
  const Row rows[] = {
      {"the run before ended", false, false},
      {"the run before was killed", true, false},
      {"killed, and a page of its trip damaged", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    firstRun(12000);
    if (row.damaged) storage_test::garblePage(storeFile(), deepPointsPage(storeFile()));
    if (row.killed) storage_test::leaveALog(storeFile());
    loadSynchronously();
    ASSERT_TRUE(provider->isLoaded());
    EXPECT_EQ(wholeReads.work.empty(), !row.killed);
    int slices = 0;
    while (!wholeReads.work.empty()) {
      const auto before = disk.databasePageReads();
      wholeReads.runAll();
      ++slices;
      // One row may run past the slice's pages: a few of a point's.
      EXPECT_LE(disk.databasePageReads() - before, StoreContentsCheck::kSlicePages + 8);
      if (slices == 1) {
        // A write between two slices: the walk holds up nothing.
        savedStorage->addTombstones({5});
        drain();
        EXPECT_EQ(provider->failedWriteCount(), 0u);
      }
    }
    drain();
    EXPECT_EQ(provider->isDamaged(), row.damaged);
    EXPECT_EQ(
        logger->contains(LogPriority::info, "The store files were read whole: no damage found"),
        row.killed && !row.damaged);
    if (row.killed) {
      EXPECT_GT(slices, 2);
    }
    if (row.damaged) {
      EXPECT_TRUE(logger->contains(
          LogPriority::error,
          "SQLite found the store file damaged: database disk image is malformed"));
    }
    endRun();
  }
}

// A migration that cannot be written is the store-failure path: the store does not load, and
// the file keeps its older layout and every row, so the next launch migrates it whole.
TEST_F(FaultyStoreTest, AMigrationThatFailsLeavesTheStoreAsItWas) {
  storage_test::writeStoreOfVersion(TrackingDataModel::version2(), storeFile(),
                                    {{900000, true, 40}});
  const std::string everything =
      "SELECT count(*) FROM RoutePoint; SELECT identifier FROM RouteInfo; PRAGMA user_version";
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), everything), "40\n900000\n2\n");
  makeProvider();
  ASSERT_TRUE(provider->isMigrationNeeded());
  disk.failWritesFromNow();
  loadSynchronously();
  EXPECT_FALSE(provider->isLoaded());
  ASSERT_TRUE(provider->loadError());
  disk.heal();
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), everything), "40\n900000\n2\n");

  provider.reset();
  makeProvider();
  loadSynchronously();
  ASSERT_TRUE(provider->isLoaded());
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), everything), "40\n900000\n3\n");
}

// A store on read-only media (a read-only data folder): one that needs no change to be read
// loads read-only and shows its trips, every write fails as read-only, and the file stays as it
// was. One that would have to change to be read (a migration) does not load.
TEST_F(FaultyStoreTest, AStoreOnReadOnlyMediaIsReadAsItIs) {
  loadSynchronously();
  auto trip = storage_test::route(1000, {storage_test::point(1000), storage_test::point(1001)});
  savedStorage->savePoints(trip->locationPointsArray(), trip->routeID());
  savedStorage->saveRoute(*trip);
  savedStorage->addTombstones({1});
  drain();
  provider->close();
  savedStorage.reset();
  storage.reset();
  provider.reset();
  const std::string before = storage_test::readBytes(storeFile());
  disk.setReadOnlyOpens(true);  // a read-only data folder
  makeProvider();
  loadSynchronously();
  ASSERT_TRUE(provider->isLoaded());
  EXPECT_FALSE(provider->loadError());
  EXPECT_TRUE(provider->isReadOnly());
  EXPECT_TRUE(logger->contains(LogPriority::warning, "The store is on read-only media"));
  const auto read = savedStorage->route(1000, WithPoints::yes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->locationPointsArray().size(), 2u);
  EXPECT_EQ(savedStorage->deletedIdentifiers(), (std::vector<std::uint64_t>{1}));

  savedStorage->addTombstones({2});
  drain();
  EXPECT_TRUE(provider->hasLostWrites());
  ASSERT_TRUE(provider->lastWriteError());
  EXPECT_EQ(provider->lastWriteError()->cause(), platform::StoreError::Cause::readOnly);
  provider->close();
  EXPECT_EQ(storage_test::readBytes(storeFile()), before);

  savedStorage.reset();
  storage.reset();
  provider.reset();
  disk.heal();
  std::filesystem::remove(storeFile());
  storage_test::writeStoreOfVersion(TrackingDataModel::version2(), storeFile(),
                                    {{900000, true, 40}});
  const std::string older = storage_test::readBytes(storeFile());
  disk.setReadOnlyOpens(true);
  makeProvider();
  loadSynchronously();
  EXPECT_FALSE(provider->isLoaded());
  ASSERT_TRUE(provider->loadError());
  EXPECT_EQ(provider->loadError()->cause(), platform::StoreError::Cause::readOnly);
  EXPECT_EQ(storage_test::readBytes(storeFile()), older);
}

TEST_F(CoreDataProviderTest, AWriteQueuedFromAnotherThreadDuringAReloadIsStoredAfterIt) {
  loadSynchronously();
  constexpr std::uint64_t kWrites = 300;
  std::atomic<bool> go{false};
  std::thread writer([&] {
    while (!go) std::this_thread::yield();
    for (std::uint64_t i = 1; i <= kWrites; ++i) savedStorage->addTombstones({i});
  });
  go = true;
  for (int reload = 0; reload < 3; ++reload) {
    provider->reloadContainer(false, nullptr);
    held.runAll();  // the reload's stores load here, on the test's thread
  }
  writer.join();
  drain();
  ASSERT_TRUE(provider->isLoaded());
  EXPECT_EQ(savedStorage->deletedIdentifiers()->size(), kWrites);
  EXPECT_EQ(provider->failedWriteCount(), 0u);
}

// A write the queue has taken when the reload starts, held in its completion: the reload waits
// for it before it drops the stores, so no write of its group can meet the new container before
// its stores loaded (where it would fail and be lost). Writes queued before and during the
// reload are each stored once, in the reloaded store.
TEST_F(CoreDataProviderTest, AReloadWaitsForTheWriteUnderWayAndStoresEveryWriteOnce) {
  loadSynchronously(true);
  constexpr std::uint64_t kTrip = 42;
  std::promise<void> started;
  std::promise<void> release;
  std::atomic<bool> completionReturned{false};
  storage->savePoints({storage_test::point(1), storage_test::point(2)}, kTrip,
                      [&, released = release.get_future().share()](bool stored) {
                        EXPECT_TRUE(stored);
                        started.set_value();
                        EXPECT_EQ(released.wait_for(std::chrono::seconds(5)),
                                  std::future_status::ready);
                        completionReturned = true;
                      });
  ASSERT_EQ(started.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  storage->savePoints({storage_test::point(3)}, kTrip);  // waits behind the one under way
  std::thread releaser([&] { release.set_value(); });    // while the reload has begun
  provider->reloadContainer(true, nullptr);
  EXPECT_TRUE(completionReturned) << "the reload went on while a write was under way";
  releaser.join();
  storage->savePoints({storage_test::point(4)}, kTrip);  // while the stores load
  held.runAll();
  drain();
  ASSERT_TRUE(provider->isLoaded());
  EXPECT_EQ(provider->failedWriteCount(), 0u);
  EXPECT_EQ(storage_test::sqlite3Cli(localFile(),
                                     "SELECT group_concat(timestamp, ' ') FROM (SELECT timestamp "
                                     "FROM RoutePointInterrupted ORDER BY timestamp)"),
            "1.0 2.0 3.0 4.0\n");
}

TEST_F(CoreDataProviderTest, FailedFetchIsLoggedWithItsClassAndReadsAsNone) {
  loadSynchronously();
  {
    auto db = platform::Database::open(storeFile(), platform::Database::OpenMode::readWrite);
    ASSERT_TRUE(db->get()->execute("DROP TABLE RouteInfoDeleted"));
  }
  EXPECT_EQ(savedStorage->deletedIdentifiers(), std::nullopt);
  EXPECT_TRUE(logger->contains(LogPriority::error, "Could not fetch PersistentRouteDeleted: "));
  bool completion = false;
  provider->enqueue(QueuePriority::normal, [&](platform::ManagedObjectContext& c) {
    provider->deleteObjects("RouteInfoDeleted", platform::Predicate::truePredicate(), c,
                            [&] { completion = true; });
  });
  drain();
  EXPECT_FALSE(completion);
  EXPECT_TRUE(logger->contains(LogPriority::error, "Delete all data error: "));

  // Each line names the provider's operation that wrote it, never the log writer.
  std::map<std::string, std::string> functionOf;
  for (const auto& line : logger->lines()) {
    EXPECT_TRUE(line.file.ends_with("core_data_provider.cpp")) << line.message << " " << line.file;
    functionOf[line.message.substr(0, line.message.find(':'))] = line.function;
  }
  EXPECT_EQ(functionOf["Persistent store is loading"], "performContainerLoading(config:)");
  EXPECT_EQ(functionOf["Persistent store was loaded"], "performContainerLoading(config:)");
  EXPECT_EQ(functionOf["Could not fetch PersistentRouteDeleted"],
            "fetch(_:predicate:sortDescriptors:singleObjectSelection:context:)");
  EXPECT_EQ(functionOf["Delete all data error"], "delete(_:predicate:context:completion:)");
}

TEST_F(CoreDataProviderTest, ReopenAfterDroppingEverythingReadsBackEveryCommittedWrite) {
  // What a crash leaves behind: the files as they are after the last commit, nothing closed.
  loadSynchronously();
  auto recording = storage_test::route(7000);
  std::vector<trellium::LocationPointPtr> points;
  for (int i = 0; i < 30; ++i) {
    auto p = storage_test::point(7000 + i);
    points.push_back(p);
    recording->append(p);
    storage->savePoints({p}, recording->routeID());
    storage->saveRoute(*recording);
  }
  provider->waitUntilWritesFinished();
  const platform::files::ScratchDirectory crashedFolder{"korvane-crash"};
  const std::filesystem::path& crashed = crashedFolder.path();
  // With the record of the file its log is written for, as the run leaves it.
  for (const auto& from : {storeFile(), std::filesystem::path(storeFile().string() + "-wal"),
                           platform::write_ahead_log_owner::recordPath(storeFile())}) {
    if (std::filesystem::exists(from)) std::filesystem::copy_file(from, crashed / from.filename());
  }
  provider.reset();
  storage.reset();
  savedStorage.reset();
  std::filesystem::remove_all(documents);
  std::filesystem::rename(crashed, documents);
  makeProvider();
  loadSynchronously();
  auto routes = storage->allRoutes();
  ASSERT_EQ(routes.size(), 1u);
  auto recovered = storage->route(recording->routeID(), WithPoints::yes);
  ASSERT_TRUE(recovered);
  EXPECT_EQ(recovered->locationPointsArray().size(), 30u);
  EXPECT_EQ(storage->extendedRoute(recording->routeID(), WithPoints::no)->pointsCount(), 30);
  EXPECT_EQ(recovered->additionalInfo(), recording->additionalInfo());
  // The sqlite3 tool reads the same store.
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(),
                                     "SELECT count(*), min(timestamp), max(timestamp) "
                                     "FROM RoutePointInterrupted WHERE routeInfo = 7000"),
            "30|7000.0|7029.0\n");
  EXPECT_EQ(storage_test::sqlite3Cli(storeFile(), "SELECT pointsCount FROM RouteInfoInterrupted"),
            "30\n");
}

TEST_F(CoreDataProviderTest, ClosingRunsOutTheQueuedWrites) {
  loadSynchronously();
  for (std::uint64_t i = 0; i < 50; ++i) savedStorage->addTombstones({i});
  provider->close();  // as the process does before it ends
  savedStorage.reset();
  storage.reset();
  provider.reset();
  makeProvider();
  loadSynchronously();
  EXPECT_EQ(savedStorage->deletedIdentifiers()->size(), 50u);
}

// A caller may keep a write's operation (to depend on it) as long as it likes: what the write
// and its completion hold is let go once the write ended, stored or dropped.
TEST_F(CoreDataProviderTest, AWritesCapturesGoOnceItEndedThoughItsOperationIsKept) {
  makeProvider();
  auto stored = std::make_shared<int>(1);
  auto dropped = std::make_shared<int>(2);
  auto queue = [&](std::shared_ptr<int>& held) {
    std::weak_ptr<int> watch = held;
    auto operation = provider->enqueue(
        QueuePriority::normal, [held](platform::ManagedObjectContext&) {}, {},
        [held](const std::optional<platform::StoreError>&) {});
    held.reset();
    return std::pair(watch, operation);
  };
  auto [droppedWatch, droppedOperation] = queue(dropped);
  provider->close();  // nothing loaded: dropped unrun
  EXPECT_TRUE(droppedOperation->isFinished());
  EXPECT_TRUE(droppedWatch.expired());

  makeProvider();
  loadSynchronously();
  auto [storedWatch, storedOperation] = queue(stored);
  drain();
  EXPECT_TRUE(storedOperation->isFinished());
  EXPECT_TRUE(storedWatch.expired());
}

TEST(CoreDataProviderDeathTest, ViewContextBeforeAnyLoadStops) {
  auto model = TrackingDataModel::make(
      {std::make_shared<PointsCountMigration>(), std::make_shared<PointsCountMigration>()});
  auto provider = CoreDataProvider::create(nullptr, std::filesystem::temp_directory_path(), model,
                                           nullptr, [](std::function<void()>) {});
  EXPECT_DEATH(provider->viewContext(), "Call load method firstly");
}

}  // namespace
}  // namespace korvane
