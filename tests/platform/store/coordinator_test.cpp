/*
 * Exercises how SQLite-backed stores are opened, shared, refused and closed, using real files in
 * temporary folders. Containers open stores through a coordinator, contexts save objects into
 * them, and the outcome is often read back by another route: raw bytes, the sqlite3 tool, the
 * stored metadata or a leased connection. Inner scopes matter, since a container that leaves scope
 * gives up its hold on the store before the files are examined or opened again. Where a store is
 * refused, its bytes from before and after are compared, because a failed open must change
 * nothing. The closing tests turn to containers: loading through an executor, reading with no
 * store, and reporting loads and saves to a plugged-in mirroring.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <thread>

#include "platform/store/database.hpp"
#include "store_test_support.hpp"

namespace platform {
namespace {

using store_test::TemporaryFolder;

TEST(CoordinatorTest, NewStoreCarriesMetadataAndIsReadableBySqlite3) {
  TemporaryFolder folder;
  auto file = folder.file("s.sqlite");
  EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(file), std::nullopt);  // no file
  {
    auto container = store_test::openContainer(file, store_test::versioned());
    auto c = container->newBackgroundContext();
    auto track = c->insertNewObject("Track");
    // SQLite integers are signed 64-bit, so the largest unsigned value keeps its bits and the tool
    // below prints it as -1. The quotes in the name and the half second in the date likewise show
    // that text and fractions survive the save unchanged.
    track->setUnsigned64("identifier", std::uint64_t{18446744073709551615u});
    track->setString("name", std::string("Morning ride, 'quoted'"));
    track->setDate("created", Date{700000000.5});
    ASSERT_TRUE(c->save().ok());
  }
  // Read with no container open: the metadata comes from the file itself, so a store's version can
  // be learned before deciding to load it.
  auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(file);
  ASSERT_TRUE(metadata);
  EXPECT_EQ(metadata->modelName, "TestModel");
  EXPECT_EQ(metadata->schemaVersion, 2);
  EXPECT_TRUE(store_test::modelV2()->isCompatible(*metadata));
  EXPECT_FALSE(store_test::modelV1()->isCompatible(*metadata));

  // The real sqlite3 tool reads tables named after entities and columns after attributes.
  EXPECT_EQ(store_test::sqlite3Cli(file, "SELECT identifier, name, created FROM Track"),
            "-1|Morning ride, 'quoted'|700000000.5\n");
  // WAL mode is recorded in the database file, so a separate process sees it after the container
  // is gone.
  EXPECT_EQ(store_test::sqlite3Cli(file, "PRAGMA journal_mode"), "wal\n");
  // The same number as schemaVersion above, kept also in SQLite's own header field.
  EXPECT_EQ(store_test::sqlite3Cli(file, "PRAGMA user_version"), "2\n");
}

TEST(CoordinatorTest, DamagedFilesAreReportedAndLeftUntouched) {
  // One way to spoil a file. The damage function creates the file at the path and returns the
  // exact bytes it left there, which the file must still hold after the failed open.
  struct Row {
    const char* what;
    std::function<std::string(const std::filesystem::path&)> damage;  // answers the bytes
    StoreError::Code expected;
  };
  const Row rows[] = {
      // plain text where a database should be
      {"not a database",
       [](const auto& p) {
         // Long enough to hold a database header but without SQLite's opening signature, so it
         // fails as a format error and not as a short or empty file, which SQLite would take for a
         // new database.
         std::string bytes(8192, 'x');
         store_test::writeBytes(p, bytes);
         return bytes;
       },
       StoreError::Code::notADatabase},
      // a real store with a page overwritten by garbage
      {"damaged page",
       [](const auto& p) {
         {
           auto container = store_test::openContainer(p, store_test::versioned());
           auto c = container->newBackgroundContext();
           // Enough rows to spread the table over several pages, so that the overwritten range
           // below falls on pages in use.
           for (int i = 0; i < 400; ++i) {
             auto fix = c->insertNewObject("Fix");
             fix->setDouble("latitude", static_cast<double>(i));
           }
           EXPECT_TRUE(c->save().ok());
         }
         auto db = Database::open(p, Database::OpenMode::readWrite);
         // Moves whatever the log holds into the main file and empties the log. Otherwise newer
         // copies of pages in the log could hide the garbage written into the file.
         EXPECT_TRUE(db->get()->execute("PRAGMA wal_checkpoint(TRUNCATE)"));
         // Closes the connection before the bytes are edited behind SQLite's back.
         db->reset();
         std::string bytes = store_test::readBytes(p);
         // Pages 2 to 4 (every one in use) become garbage; page 1, the header, stays valid.
         for (std::size_t i = 4096; i < 4096 * 4 && i < bytes.size(); ++i) bytes[i] = '\x5a';
         store_test::writeBytes(p, bytes);
         return bytes;
       },
       StoreError::Code::corrupt},
      // a database of something else
      {"foreign database",
       [](const auto& p) {
         {
           // A well-formed database that SQLite opens without complaint; it can be told apart only
           // by what it contains. The scope closes it before its bytes are read.
           auto db = Database::open(p, Database::OpenMode::readWriteCreate);
           EXPECT_TRUE(db->get()->execute("CREATE TABLE notes (text TEXT)"));
         }
         return store_test::readBytes(p);
       },
       StoreError::Code::foreignDatabase},
  };
  for (const auto& row : rows) {
    TemporaryFolder folder;
    auto file = folder.file("s.sqlite");
    std::string before = row.damage(file);
    std::optional<StoreError> error;
    // A container comes back even when the store fails to load, and the failure arrives through
    // the last argument. The fetch below relies on that: with no usable store it must give an
    // error, not an empty result.
    auto container = store_test::openContainer(file, store_test::versioned(), "Default", &error);
    ASSERT_TRUE(error) << row.what;
    EXPECT_EQ(error->code, row.expected) << row.what << ": " << error->description;
    EXPECT_EQ(store_test::readBytes(file), before) << row.what;  // never overwritten
    EXPECT_FALSE(container->viewContext()->fetch(FetchRequest("Fix"))) << row.what;
    EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(file).has_value(), false)
        << row.what;
  }
}

// A log another program removes or replaces under the open store is noticed by the next check of
// the files, before and after the checks learned which log is open (a stat a check while nothing
// changes); a log left as it is never is.
TEST(CoordinatorTest, ALogGoneFromItsPathIsNoticedAtTheNextCheck) {
  struct Row {
    const char* what;
    int checksBefore;  // checks that found the log as it was
    std::function<void(const std::filesystem::path& log)> change;
    const char* says;  // none: nothing is noticed
  };
  // On POSIX systems an open file outlives its name, so the store's connection can go on writing
  // to the removed log without an error. Looking at the path is what reveals the loss.
  const auto removed = [](const std::filesystem::path& log) { std::filesystem::remove(log); };
  // The copy has the same bytes but is a different file, so comparing contents would find nothing;
  // the file's identity has to be compared. The rename puts it in place in one step, so this case
  // isn't mistaken for a removed log.
  const auto replaced = [](const std::filesystem::path& log) {
    std::filesystem::copy_file(log, log.string() + ".copy");
    std::filesystem::rename(log.string() + ".copy", log);
  };
  const char* wasRemoved = "The store's write-ahead log was removed while in use";
  const char* wasReplaced = "The store's write-ahead log was replaced by another file while in use";
  const Row rows[] = {
      {"left as it is", 3, [](const auto&) {}, nullptr},
      {"removed before any check", 0, removed, wasRemoved},
      {"removed after checks", 3, removed, wasRemoved},
      {"replaced before any check", 0, replaced, wasReplaced},
      {"replaced after checks", 3, replaced, wasReplaced},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TemporaryFolder folder;
    auto file = folder.file("s.sqlite");
    auto container = store_test::openContainer(file, store_test::versioned());
    auto coordinator = container->persistentStoreCoordinator();
    auto context = container->newBackgroundContext();
    // Runs one save more than there are checks. With checksBefore 3 it saves four times and checks
    // after the first three; with 0 it saves once and never checks. Either way a save has filled
    // the log before it is changed.
    for (int i = 0; i < row.checksBefore + 1; ++i) {
      context->insertNewObject("Track")->setInteger("identifier", std::int64_t{i});
      ASSERT_TRUE(context->save().ok());
      if (i < row.checksBefore) {
        ASSERT_TRUE(coordinator->checkStoreFiles(StoreFileCheck::identity).ok());
      }
    }
    row.change(file.string() + "-wal");
    const auto checked = coordinator->checkStoreFiles(StoreFileCheck::identity);
    if (!row.says) {
      EXPECT_TRUE(checked.ok()) << checked.error().description;
    } else {
      ASSERT_FALSE(checked.ok());
      EXPECT_EQ(checked.error().code, StoreError::Code::corrupt);
      EXPECT_EQ(checked.error().description, row.says);
    }
    coordinator->keepFilesAsTheyAre();  // nothing more goes into what another program changed
  }
}

TEST(CoordinatorTest, StoreOfNewerIncompatibleVersionIsRefused) {
  TemporaryFolder folder;
  auto file = folder.file("s.sqlite");
  // The returned container is a temporary that ends with this statement, so the store is closed
  // before its bytes are taken as the reference.
  store_test::openContainer(file, store_test::versioned());  // written at version 2
  std::string before = store_test::readBytes(file);
  std::optional<StoreError> error;
  store_test::openContainer(file, store_test::onlyV1(), "Default", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, StoreError::Code::incompatibleVersion);
  EXPECT_EQ(store_test::readBytes(file), before);
}

TEST(CoordinatorTest, TwoStoresSplitEntitiesByConfiguration) {
  TemporaryFolder folder;
  auto cloudFile = folder.file("cloud.sqlite");
  auto localFile = folder.file("local.sqlite");
  {
    PersistentContainer container("Test", store_test::versioned());
    PersistentStoreDescription local(localFile);
    local.configuration = "Local";
    local.synchronous = SynchronousMode::full;
    PersistentStoreDescription cloud(cloudFile);
    cloud.configuration = "Cloud";
    container.setPersistentStoreDescriptions({local, cloud});
    std::vector<std::string> answered;
    // These stores load synchronously, so the answers are complete, in the order of the
    // descriptions, once the call returns.
    container.loadPersistentStores([&](const PersistentStoreDescription& d, auto loaded) {
      EXPECT_TRUE(loaded.ok());
      answered.push_back(*d.configuration);
    });
    EXPECT_EQ(answered, (std::vector<std::string>{"Local", "Cloud"}));
    auto c = container.newBackgroundContext();
    c->insertNewObject("Draft")->setInteger("identifier", std::int64_t{1});
    c->insertNewObject("Track")->setInteger("identifier", std::int64_t{2});
    ASSERT_TRUE(c->save().ok());  // one save over both files
    EXPECT_EQ(container.viewContext()->count(FetchRequest("Draft")).value(), 1u);
    auto lease = container.persistentStoreCoordinator()->leaseConnection();
    ASSERT_TRUE(lease);
    // "main" is the local store (recording: FULL = 2), "s1" the cloud one (NORMAL = 1).
    EXPECT_EQ(lease->database().queryValue("PRAGMA main.synchronous")->integerValue(), 2);
    EXPECT_EQ(lease->database().queryValue("PRAGMA s1.synchronous")->integerValue(), 1);
  }
  // Both files carry their own _Metadata, while entity tables appear just in the file of their
  // configuration. The underscore sorts after capital letters in SQLite's default byte order,
  // hence _Metadata comes last.
  EXPECT_EQ(store_test::sqlite3Cli(
                localFile, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name"),
            "Draft\n_Metadata\n");
  EXPECT_EQ(store_test::sqlite3Cli(
                cloudFile, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name"),
            "Fix\nTrack\n_Metadata\n");
  EXPECT_EQ(store_test::sqlite3Cli(cloudFile, "SELECT identifier FROM Track"), "2\n");
}

TEST(CoordinatorTest, StoreFirstWrittenAsDefaultOpensAsCloud) {
  TemporaryFolder folder;
  auto file = folder.file("s.sqlite");
  {
    // No configuration is named here, so the file is first written under the default one and then
    // reopened as "Cloud" without an error or loss of its row.
    auto container = store_test::openContainer(file, store_test::versioned());
    auto c = container->newBackgroundContext();
    c->insertNewObject("Track")->setInteger("identifier", std::int64_t{5});
    ASSERT_TRUE(c->save().ok());
  }
  std::optional<StoreError> error;
  auto container = store_test::openContainer(file, store_test::versioned(), "Cloud", &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(container->viewContext()->count(FetchRequest("Track")).value(), 1u);
  // "Draft" belongs to no loaded store now.
  EXPECT_FALSE(container->viewContext()->fetch(FetchRequest("Draft")));
}

// A leased connection keeps its coordinator alive until it is given back, and no longer.
TEST(CoordinatorTest, LeaseKeepsItsCoordinatorUntilItEnds) {
  TemporaryFolder folder;
  // Watches the coordinator without owning it, so expired() tells exactly when the last owner let
  // go.
  std::weak_ptr<PersistentStoreCoordinator> coordinator;
  // Declared outside the block so that it outlives the container.
  ConnectionLease lease;
  {
    auto container = store_test::openContainer(folder.file("s.sqlite"), store_test::versioned());
    coordinator = container->persistentStoreCoordinator();
    // The pointer from lock() lasts for this statement alone; after the block, the lease is what
    // keeps the coordinator alive.
    auto leased = coordinator.lock()->leaseConnection();
    ASSERT_TRUE(leased);
    lease = std::move(leased.value());
  }
  ASSERT_FALSE(coordinator.expired());
  EXPECT_EQ(lease.database().queryValue("SELECT count(*) FROM Fix")->integerValue(), 0);
  // Moving hands over the hold on the coordinator: the source turns empty, the coordinator lives
  // on, and ending the new lease releases it.
  ConnectionLease moved = std::move(lease);
  EXPECT_FALSE(lease);
  EXPECT_FALSE(coordinator.expired());
  moved.end();
  EXPECT_TRUE(coordinator.expired());
}

// A connection of one store handed out (a mirror's) keeps the files as the pool's do once they
// are found damaged: it commits nothing more, and closing last it folds no log into the file.
TEST(CoordinatorTest, AHandedOutConnectionWritesNothingOnceTheFilesAreKept) {
  TemporaryFolder folder;
  const auto file = folder.file("s.sqlite");
  auto container = store_test::openContainer(file, store_test::versioned());
  auto coordinator = container->persistentStoreCoordinator();
  // A path that is none of the loaded stores is refused, even in the same folder.
  EXPECT_FALSE(coordinator->openStoreConnection(folder.file("other.sqlite")));
  auto opened = coordinator->openStoreConnection(file);
  ASSERT_TRUE(opened) << opened.error().description;
  auto connection = std::move(opened.value());
  // Committed into the log, which gives the test something that a later checkpoint would fold into
  // the file.
  ASSERT_TRUE(connection->execute("INSERT INTO Track (identifier) VALUES (1)"));
  EXPECT_FALSE(connection->keepsFilesAsTheyAre());

  // Reaches connections already handed out, not just those opened later.
  coordinator->keepFilesAsTheyAre();
  EXPECT_TRUE(connection->keepsFilesAsTheyAre());
  EXPECT_FALSE(coordinator->openStoreConnection(file)) << "its path may name another file now";
  // Both snapshots are taken before the refused insert, so that any trace of it, in the file or
  // the log, would show.
  const auto kept = store_test::readBytes(file);
  const auto log = store_test::readBytes(file.string() + "-wal");
  ASSERT_FALSE(log.empty());
  EXPECT_FALSE(connection->execute("INSERT INTO Track (identifier) VALUES (2)"));
  // The order matters: SQLite normally checkpoints and deletes the log when the last connection
  // closes. Dropping the container and coordinator first makes the handed-out connection that last
  // one.
  container.reset();
  coordinator.reset();
  connection.reset();  // the last connection to the file
  EXPECT_TRUE(store_test::readBytes(file) == kept) << "a checkpoint wrote into the file";
  EXPECT_TRUE(store_test::readBytes(file.string() + "-wal") == log) << "the log changed";
  // Comes after the byte comparisons because the tool may itself checkpoint on closing. It finds
  // row 1 through the kept log, and no row 2.
  EXPECT_EQ(store_test::sqlite3Cli(file, "SELECT identifier FROM Track"), "1\n");
}

TEST(ContainerTest, AsynchronousStoresLoadOnTheExecutorAndAnswerOnce) {
  TemporaryFolder folder;
  std::vector<std::thread> threads;
  // This executor starts a thread for each piece of work and keeps it, so the test can count the
  // pieces and wait for them.
  PersistentContainer container("Test", store_test::versioned(), [&](std::function<void()> work) {
    threads.emplace_back(std::move(work));
  });
  PersistentStoreDescription d(folder.file("s.sqlite"));
  d.shouldAddStoreAsynchronously = true;
  container.setPersistentStoreDescriptions({d});
  std::atomic<int> answers = 0;
  std::thread::id answeredOn;
  container.loadPersistentStores([&](const auto&, auto loaded) {
    EXPECT_TRUE(loaded.ok());
    answeredOn = std::this_thread::get_id();
    ++answers;
  });
  ASSERT_EQ(threads.size(), 1u);
  // Joining makes the callback's writes visible here; answeredOn is a plain variable and mustn't
  // be read earlier.
  threads.front().join();
  EXPECT_EQ(answers, 1);
  EXPECT_NE(answeredOn, std::this_thread::get_id());
  EXPECT_TRUE(container.viewContext()->fetch(FetchRequest("Track")));
}

TEST(ContainerTest, ReadsBeforeAnyStoreLoadedAreErrors) {
  PersistentContainer container("Test", store_test::versioned());
  auto fetched = container.viewContext()->fetch(FetchRequest("Track"));
  // Having no store is an error of its own, distinct from a store with no matching rows.
  ASSERT_FALSE(fetched);
  EXPECT_EQ(fetched.error().code, StoreError::Code::noStores);
}

// Stands in for a mirror: it keeps the URL of each store reported as loaded and a running total of
// inserted objects over all saves it is told of.
class RecordingMirroring : public StoreMirroring {
 public:
  void storeDidLoad(const PersistentStoreDescription& d,
                    const std::shared_ptr<PersistentStoreCoordinator>&) override {
    loaded.push_back(d.url);
  }
  void contextDidSave(const StoreChanges& changes) override {
    inserted += StoreChanges::objectsIn(changes.inserted);
  }
  std::vector<std::filesystem::path> loaded;
  std::size_t inserted = 0;
};

TEST(ContainerTest, MirroredContainerIsPlainUntilMirroringIsPluggedIn) {
  TemporaryFolder folder;
  PersistentStoreDescription cloud(folder.file("cloud.sqlite"));
  cloud.configuration = "Cloud";
  cloud.cloudContainerOptions = CloudContainerOptions{"iCloud.test"};
  cloud.persistentHistoryTracking = true;
  {
    // With no mirroring set, this container type loads and saves like an ordinary one, even for a
    // store with cloud options.
    MirroredPersistentContainer plain("Test", store_test::versioned());
    EXPECT_FALSE(plain.isMirrored());
    plain.setPersistentStoreDescriptions({cloud});
    plain.loadPersistentStores([](const auto&, auto loaded) { EXPECT_TRUE(loaded.ok()); });
    auto c = plain.newBackgroundContext();
    c->insertNewObject("Track");
    EXPECT_TRUE(c->save().ok());
  }
  MirroredPersistentContainer mirrored("Test", store_test::versioned());
  auto mirroring = std::make_shared<RecordingMirroring>();
  // Set before the stores load, so that the load itself is reported.
  mirrored.setMirroring(mirroring);
  EXPECT_TRUE(mirrored.isMirrored());
  mirrored.setPersistentStoreDescriptions({cloud});
  mirrored.loadPersistentStores([](const auto&, auto loaded) { EXPECT_TRUE(loaded.ok()); });
  EXPECT_EQ(mirroring->loaded, std::vector<std::filesystem::path>{cloud.url});
  auto c = mirrored.newBackgroundContext();
  c->insertNewObject("Track");
  c->insertNewObject("Fix");
  EXPECT_TRUE(c->save().ok());
  // Track and Fix from this save make 2. The Track saved earlier without mirroring isn't counted
  // here, yet it is in the file, so the next line finds two Tracks.
  EXPECT_EQ(mirroring->inserted, 2u);
  EXPECT_EQ(mirrored.viewContext()->count(FetchRequest("Track")).value(), 2u);
}

}  // namespace
}  // namespace platform
