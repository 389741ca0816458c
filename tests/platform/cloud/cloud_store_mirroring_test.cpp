#include "platform/cloud/cloud_store_mirroring.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <thread>

#include "platform/cloud/cloud_provisioning.hpp"
#include "platform/foundation/notification_center.hpp"
#include "tests/platform/cloud/cloud_test_support.hpp"
#include "tests/platform/store/store_test_support.hpp"

namespace platform {
namespace {

using cloud_test::Inbox;
using cloud_test::PushGate;

/// One install: a data folder with a store whose "Cloud" configuration is mirrored to the account,
/// and "Local" beside it, as the app lays them out.
class Install {
 public:
  /// `copy`: a folder whose store files the install starts from (a copied data folder).
  Install(const std::string& connection, bool mirrored = true,
          std::vector<AttributeLimit> limits = {},
          const std::optional<std::filesystem::path>& copy = std::nullopt)
      : cloud_(PostgresCloudContainer::create(
            "iCloud.test", connection, cloud_test::runNow,
            [lines = cloudLog](LogLevel level, const std::string& line) {
              if (level >= LogLevel::warning) lines->push(line);
            })),
        limits_(std::move(limits)) {
    if (copy) copyFiles(*copy, folder_.path());
    open(mirrored);
  }
  ~Install() { close(); }

  void open(bool mirrored) {
    auto container = std::make_shared<MirroredPersistentContainer>("Test", store_test::onlyV2());
    if (mirrored) {
      CloudStoreMirroring::Options options;
      options.notifications = &center;
      options.log = [this](LogLevel level, const std::string& line) {
        if (level >= LogLevel::warning) log.push(line);
      };
      options.batchSize = 3;    // small batches, so a trip of a few points spans several
      options.historyPage = 4;  // and its history several pages
      options.pageSize = 4;
      options.limits = limits_;
      options.writes = writes;
      mirroring_ = CloudStoreMirroring::create(cloud_, options);
      container->setMirroring(mirroring_);
    }
    container->setPersistentStoreDescriptions(store_test::localAndCloud(folder_));
    container->loadPersistentStores([](const auto&, auto error) { ASSERT_TRUE(error.ok()); });
    container_ = container;
  }

  void close() {
    if (mirroring_) mirroring_->stop();
    mirroring_.reset();
    container_.reset();
  }

  /// Runs a pass to its end; answers the pass's error, if any.
  std::optional<std::string> sync() {
    Inbox<bool> done;
    mirroring_->synchronize([&] { done.push(true); });
    EXPECT_TRUE(done.pop()) << "the pass did not end";
    return mirroring_->lastError();
  }

  std::shared_ptr<ManagedObject> addTrack(std::int64_t identifier, const std::string& name) {
    auto context = container_->newBackgroundContext();
    auto track = context->insertNewObject("Track");
    track->setValue("identifier", Value::integer(identifier));
    track->setValue("name", Value::text(name));
    track->setValue("created", Value::real(1000.5 + static_cast<double>(identifier)));
    for (int i = 0; i < 5; ++i) {
      auto fix = context->insertNewObject("Fix");
      fix->setValue("track", Value::integer(identifier));
      fix->setValue("kind", Value::integer(i % 3));
      fix->setValue("latitude", Value::real(52.0 + i / 1000.0));
      fix->setValue("speed", i == 2 ? Value::null() : Value::real(i * 1.5));
    }
    EXPECT_TRUE(context->save().ok());
    return track;
  }

  /// Name of each track by identifier, and the points of each as "kind/latitude/speed".
  std::map<std::int64_t, std::string> tracks() {
    std::map<std::int64_t, std::string> result;
    for (auto& t : fetch("Track")) {
      result[*t->value("identifier").integerValue()] = *t->value("name").textValue();
    }
    return result;
  }
  std::vector<std::string> fixes(std::int64_t track) {
    std::vector<std::string> result;
    for (auto& f : fetch("Fix")) {
      if (f->value("track").integerValue() != track) continue;
      auto speed = f->value("speed").realValue();
      result.push_back(std::to_string(*f->value("kind").integerValue()) + "/" +
                       std::to_string(*f->value("latitude").realValue()) + "/" +
                       (speed ? std::to_string(*speed) : "none"));
    }
    std::sort(result.begin(), result.end());
    return result;
  }

  void rename(std::int64_t identifier, const std::string& name) {
    auto context = container_->newBackgroundContext();
    for (auto& t : fetchIn(*context, "Track")) {
      if (t->value("identifier").integerValue() == identifier) {
        t->setValue("name", Value::text(name));
      }
    }
    EXPECT_TRUE(context->save().ok());
  }

  void remove(std::int64_t identifier) {
    auto context = container_->newBackgroundContext();
    for (auto& t : fetchIn(*context, "Track")) {
      if (t->value("identifier").integerValue() == identifier) context->deleteObject(t);
    }
    for (auto& f : fetchIn(*context, "Fix")) {
      if (f->value("track").integerValue() == identifier) context->deleteObject(f);
    }
    EXPECT_TRUE(context->save().ok());
  }

  std::vector<std::shared_ptr<ManagedObject>> fetch(const std::string& entity) {
    return fetchIn(*container_->viewContext(), entity);
  }
  static std::vector<std::shared_ptr<ManagedObject>> fetchIn(ManagedObjectContext& context,
                                                             const std::string& entity) {
    auto objects = context.fetch(FetchRequest(entity));
    EXPECT_TRUE(objects);
    return objects ? objects.value() : std::vector<std::shared_ptr<ManagedObject>>{};
  }

  /// Copies the mirrored store's files (the install closed) to `to`, or back from it.
  void copyStore(const std::filesystem::path& to) const { copyFiles(folder_.path(), to); }
  void restoreStore(const std::filesystem::path& from) const {
    for (const char* suffix : {"-wal", "-shm"}) {
      std::filesystem::remove(folder_.file(std::string("cloud.sqlite") + suffix));
    }
    copyFiles(from, folder_.path());
  }

  const std::shared_ptr<PostgresCloudContainer>& cloud() const { return cloud_; }
  NotificationCenter center;
  Inbox<std::string> log;
  // How the mirror's writes run from the next open(); none: on the mirror's queue.
  CloudStoreMirroring::WriteScheduler writes;
  // The container's own lines (the account's refusals); shared, as its worker may outlive this.
  std::shared_ptr<Inbox<std::string>> cloudLog = std::make_shared<Inbox<std::string>>();

 private:
  store_test::TemporaryFolder folder_;
  std::shared_ptr<PostgresCloudContainer> cloud_;
  static void copyFiles(const std::filesystem::path& from, const std::filesystem::path& to) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
      const auto file = from / (std::string("cloud.sqlite") + suffix);
      if (!std::filesystem::exists(file)) continue;
      std::filesystem::copy_file(file, to / file.filename(),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  const std::vector<AttributeLimit> limits_;
  std::shared_ptr<CloudStoreMirroring> mirroring_;
  std::shared_ptr<MirroredPersistentContainer> container_;
};

std::size_t serverRecords(const std::string& connection) {
  CloudRecordStore store(pg::ConnectionString::parse(connection).value());
  auto all = store.fetchChanges(kMirrorZone, 0, 100000);
  std::size_t live = 0;
  for (const auto& r : all->records) live += r.deleted ? 0 : 1;
  return live;
}

TEST(CloudStoreMirroringTest, TwoInstallsShareTracksRenamesAndDeletions) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("mirror");
  Install a(account.connectionString);
  Install b(account.connectionString);
  int remoteChanges = 0;
  auto token = b.center.addObserver(kPersistentStoreRemoteChangeNotification,
                                    [&](const Notification&) { ++remoteChanges; });

  a.addTrack(7, "Morning ride");
  a.addTrack(8, "Evening walk");
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks(), a.tracks());
  EXPECT_EQ(b.fixes(7), a.fixes(7));
  EXPECT_EQ(b.fixes(7).size(), 5u);
  EXPECT_GT(remoteChanges, 0);
  EXPECT_EQ(serverRecords(account.connectionString), 12u);  // 2 tracks, 10 fixes, each once

  // B renames, A sees the name; A's own records are not applied back to it
  b.rename(7, "Ride to the lake");
  ASSERT_EQ(b.sync(), std::nullopt);
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_EQ(a.tracks().at(7), "Ride to the lake");
  EXPECT_EQ(a.fetch("Track").size(), 2u);

  // A deletes a track with its fixes; B drops them
  a.remove(8);
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks(), (std::map<std::int64_t, std::string>{{7, "Ride to the lake"}}));
  EXPECT_TRUE(b.fixes(8).empty());
  EXPECT_EQ(serverRecords(account.connectionString), 6u);
}

TEST(CloudStoreMirroringTest, APassWhosePageTheStoreRefusesEndsAndSaysWhy) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("refused");
  Install a(account.connectionString);
  a.addTrack(7, "Morning ride");
  ASSERT_EQ(a.sync(), std::nullopt);
  Install b(account.connectionString, /*mirrored=*/false);
  b.close();
  // The store's writes refuse every page unrun, as those of a store found damaged do.
  b.writes = [](CloudStoreMirroring::Write write) { write("the store file changed"); };
  b.open(true);
  const auto error = b.sync();  // ends: nothing waits for the page for ever
  ASSERT_TRUE(error);
  EXPECT_NE(error->find("the store file changed"), std::string::npos) << *error;
  EXPECT_TRUE(b.tracks().empty());
}

TEST(CloudStoreMirroringTest, AnExportWhoseAnswersWereLostIsSentAgainWithoutDoubles) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("lost");
  Install a(account.connectionString);
  a.addTrack(7, "Morning ride");
  a.addTrack(8, "Evening walk");  // 12 records: four batches
  a.close();
  store_test::TemporaryFolder before;
  a.copyStore(before.path());
  a.open(true);
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(serverRecords(account.connectionString), 12u);

  // The app ended after the server had committed the batches and before the store committed
  // what their answers said: the store is as it was before the export.
  a.close();
  a.restoreStore(before.path());
  a.open(true);
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_EQ(serverRecords(account.connectionString), 12u);  // sent again over, none doubled
  // and the records sent again are the objects' records from now on
  a.rename(7, "Ride to the lake");
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_EQ(serverRecords(account.connectionString), 12u);

  Install b(account.connectionString);
  ASSERT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks(), a.tracks());
  EXPECT_EQ(b.tracks().at(7), "Ride to the lake");
  EXPECT_EQ(b.fixes(7), a.fixes(7));
  EXPECT_EQ(b.fixes(8), a.fixes(8));
  EXPECT_EQ(b.fetch("Fix").size(), 10u);
}

TEST(CloudStoreMirroringTest, ARecordThatCannotBeReadIsSetAsideAndTheChangesAroundItArrive) {
  KORVANE_REQUIRE_POSTGRES(server);
  struct Poison {
    const char* what;
    const char* change;  // of the middle track's record, keeping its place in the changes
    const char* logged;
  };
  const Poison poisons[] = {
      {"a newer app's kind of field", R"(fields = '{"CD_name": {"decimal": "1"}}')",
       "unreadable fields"},
      {"a date that is not a number", R"(fields = '{"CD_created": {"date": "NaN"}}')",
       "unreadable fields"},
      {"a number no double holds", R"(fields = '{"CD_created": {"double": 1e400}}')",
       "unreadable fields"},
      {"nesting past the limit",
       R"(fields = ('{"CD_name": ' || repeat('[', 300) || repeat(']', 300) || '}')::jsonb)",
       "unreadable fields"},
      {"a modification that is no time", "modified_at = 'infinity'", "no time"},
      {"a newer app's record type", "record_type = 'CD_Lap'", "does not keep"},
  };
  for (const auto& poison : poisons) {
    auto account = server->createAccount("poison");
    Install a(account.connectionString);
    for (std::int64_t track : {7, 8, 9}) {  // one pass each: the changes come in this order
      a.addTrack(track, "Trip " + std::to_string(track));
      ASSERT_EQ(a.sync(), std::nullopt);
    }
    ASSERT_EQ(
        server->runAsSuperuser(std::string("BEGIN; SET LOCAL session_replication_role = replica; "
                                           "UPDATE korvane_cloud.records SET ") +
                                   poison.change +
                                   " WHERE record_type = 'CD_Track' AND fields @> "
                                   "'{\"CD_identifier\": {\"int\": 8}}'; COMMIT",
                               account.database),
        std::nullopt)
        << poison.what;

    Install b(account.connectionString);
    EXPECT_EQ(b.sync(), std::nullopt) << poison.what;
    EXPECT_EQ(b.tracks(), (std::map<std::int64_t, std::string>{{7, "Trip 7"}, {9, "Trip 9"}}))
        << poison.what;
    EXPECT_EQ(b.fixes(9).size(), 5u) << poison.what;
    auto line = b.log.pop(std::chrono::seconds(0));
    ASSERT_TRUE(line) << poison.what;
    EXPECT_NE(line->find(poison.logged), std::string::npos) << *line;
    EXPECT_NE(line->find("set aside"), std::string::npos) << *line;
    EXPECT_EQ(b.log.size(), 0u) << poison.what << ": one line for the record";
    // Later changes arrive too, and the record is not read again.
    a.rename(9, "Trip nine");
    ASSERT_EQ(a.sync(), std::nullopt);
    EXPECT_EQ(b.sync(), std::nullopt) << poison.what;
    EXPECT_EQ(b.tracks().at(9), "Trip nine") << poison.what;
    EXPECT_EQ(b.log.size(), 0u) << poison.what;
  }
}

TEST(CloudStoreMirroringTest, ArrivingValuesAreHeldToTheLimitsOfTheStore) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("limits");
  Install b(account.connectionString, true,
            {{.entity = "Fix", .attribute = "latitude", .minimum = -90.0, .maximum = 90.0},
             {.entity = "Track", .attribute = "name", .maxLength = 50}});
  // As another install (or a member's own SQL) would send them.
  CloudRecordStore peer(pg::ConnectionString::parse(account.connectionString).value());
  struct Row {
    const char* what;
    const char* type;
    CloudFields fields;
    std::optional<std::string> arrives;  // the fix's latitude, or the track's name, as stored
  };
  const std::string longName(100000, 'n');
  const std::string emojiAtTheEdge = std::string(49, 'a') + "\xF0\x9F\x9A\xB2";  // a bicycle
  const Row rows[] = {
      {"a latitude of 1e300",
       "CD_Fix",
       {{"CD_track", std::int64_t{1}}, {"CD_latitude", 1e300}},
       std::nullopt},
      {"a latitude of -1e300",
       "CD_Fix",
       {{"CD_track", std::int64_t{1}}, {"CD_latitude", -1e300}},
       std::nullopt},
      {"a latitude past the pole",
       "CD_Fix",
       {{"CD_track", std::int64_t{1}}, {"CD_latitude", -90.5}},
       std::nullopt},
      {"the pole", "CD_Fix", {{"CD_track", std::int64_t{1}}, {"CD_latitude", 90.0}}, "90.000000"},
      {"a latitude",
       "CD_Fix",
       {{"CD_track", std::int64_t{1}}, {"CD_latitude", 52.25}},
       "52.250000"},
      {"a name of 100,000 characters",
       "CD_Track",
       {{"CD_identifier", std::int64_t{1}}, {"CD_name", longName}},
       std::string(50, 'n')},
      {"a character that would pass the limit",
       "CD_Track",
       {{"CD_identifier", std::int64_t{2}}, {"CD_name", emojiAtTheEdge}},
       std::string(49, 'a')},
  };
  std::vector<RecordSave> batch;
  for (const auto& row : rows) {
    CloudRecord record;
    record.recordType = row.type;
    record.recordName = row.what;
    record.fields = row.fields;
    record.modifiedByDevice = "peer";
    batch.push_back({record, std::nullopt, false});
  }
  ASSERT_TRUE(peer.saveRecords(batch));

  EXPECT_EQ(b.sync(), std::nullopt);
  std::vector<std::string> latitudes, expectedLatitudes;
  std::map<std::int64_t, std::string> expectedTracks;
  std::size_t skipped = 0;
  for (const auto& row : rows) {
    if (!row.arrives) {
      ++skipped;
    } else if (row.type == std::string("CD_Fix")) {
      expectedLatitudes.push_back(*row.arrives);
    } else {
      expectedTracks[std::get<std::int64_t>(row.fields.at("CD_identifier"))] = *row.arrives;
    }
  }
  for (const auto& fix : b.fetch("Fix")) {
    latitudes.push_back(std::to_string(*fix->value("latitude").realValue()));
  }
  std::sort(latitudes.begin(), latitudes.end());
  std::sort(expectedLatitudes.begin(), expectedLatitudes.end());
  EXPECT_EQ(latitudes, expectedLatitudes);
  EXPECT_EQ(b.tracks(), expectedTracks);
  for (std::size_t line = 0; line < skipped; ++line) {
    auto said = b.log.pop(std::chrono::seconds(0));
    ASSERT_TRUE(said) << line;
    EXPECT_NE(said->find("is outside its bounds); skipped"), std::string::npos) << *said;
  }
  EXPECT_EQ(b.log.size(), 0u);
}

TEST(CloudStoreMirroringTest, AForgedChangeSequenceDoesNotStallTheImport) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("forged");
  Install a(account.connectionString);
  for (std::int64_t track : {7, 8}) {
    a.addTrack(track, "Trip " + std::to_string(track));
    ASSERT_EQ(a.sync(), std::nullopt);
  }
  // As the member herself: she cannot insert a number of her choosing, one she updates to does
  // not stick, and the counter is not hers.
  auto member =
      pg::PgConnection::connect(pg::ConnectionString::parse(account.connectionString).value());
  ASSERT_TRUE(member);
  auto& sql = *member.value();
  auto inserted = sql.execute(
      "INSERT INTO korvane_cloud.records (zone, record_name, record_type, fields, created_at, "
      "modified_at, change_tag, modified_by, change_seq) VALUES ('mirror', 'forged', "
      "'CD_Track', '{}', now(), now(), 't', 'psql', 9000000000000000000)");
  ASSERT_FALSE(inserted);
  EXPECT_EQ(inserted.error().code, CloudError::permissionFailure)
      << inserted.error().localizedDescription;
  ASSERT_TRUE(
      sql.execute("UPDATE korvane_cloud.records SET change_seq = 9000000000000000000 "
                  "WHERE fields @> '{\"CD_identifier\": {\"int\": 7}}'"));
  EXPECT_LT(sql.execute("SELECT max(change_seq) FROM korvane_cloud.records")->int64(0, 0), 1000);
  EXPECT_FALSE(sql.execute("UPDATE korvane_cloud.owner_state SET last_change = 1000000"));
  // One the server never gave (as an older schema let members write): set aside, said once.
  ASSERT_EQ(server->runAsSuperuser("BEGIN; SET LOCAL session_replication_role = replica; "
                                   "UPDATE korvane_cloud.records SET change_seq = "
                                   "9000000000000000000 WHERE record_type = 'CD_Track' AND "
                                   "fields @> '{\"CD_identifier\": {\"int\": 8}}'; COMMIT",
                                   account.database),
            std::nullopt);

  Install b(account.connectionString);
  EXPECT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks(), (std::map<std::int64_t, std::string>{{7, "Trip 7"}}));
  auto line = b.log.pop(std::chrono::seconds(0));
  ASSERT_TRUE(line);
  EXPECT_NE(line->find("9000000000000000000, beyond its owner's counter; set aside"),
            std::string::npos)
      << *line;
  a.rename(7, "Trip seven");
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks().at(7), "Trip seven");
  EXPECT_EQ(b.log.size(), 0u);
}

TEST(CloudStoreMirroringTest, AnExportPassesOverItsOwnChangesButNoOtherInstalls) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("own_changes");
  Install a(account.connectionString);
  Install b(account.connectionString);
  a.addTrack(1, "From A");
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(b.sync(), std::nullopt);
  // B's change comes after what A has read and before A's next export, whose batches (a track
  // of five fixes spans two) follow it: A's import still takes it.
  b.addTrack(3, "From B");
  ASSERT_EQ(b.sync(), std::nullopt);
  a.addTrack(2, "From A, later");
  ASSERT_EQ(a.sync(), std::nullopt);
  const std::map<std::int64_t, std::string> all = {
      {1, "From A"}, {2, "From A, later"}, {3, "From B"}};
  EXPECT_EQ(a.tracks(), all);
  EXPECT_EQ(a.fixes(3), b.fixes(3));
  // With nothing of B's in between, A's import goes on after its own export's changes.
  a.addTrack(4, "Again from A");
  ASSERT_EQ(a.sync(), std::nullopt);
  b.rename(3, "Renamed by B");
  ASSERT_EQ(b.sync(), std::nullopt);
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_EQ(a.tracks().at(3), "Renamed by B");
  EXPECT_EQ(a.tracks().size(), 4u);
  EXPECT_EQ(a.log.size(), 0u);
}

TEST(CloudStoreMirroringTest, TheLaterChangeWinsOnBothSidesAndTheLoserIsLogged) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("conflict");
  Install a(account.connectionString);
  Install b(account.connectionString);
  a.addTrack(1, "First");
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(b.sync(), std::nullopt);

  // Both change the track before either syncs; B's change is later. Each save also asks for a
  // pass of its own, so which install meets the other's copy first is up to the scheduler.
  a.rename(1, "Older name");
  b.rename(1, "Newer name");
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(b.sync(), std::nullopt);
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_EQ(a.tracks().at(1), "Newer name");
  EXPECT_EQ(b.tracks().at(1), "Newer name");
  auto loggedConflict = [](Install& install) {
    while (auto line = install.log.pop(std::chrono::seconds(0))) {
      if (line->find("Cloud conflict on CD_Track") != std::string::npos) return true;
    }
    return false;
  };
  const bool metByA = loggedConflict(a);
  const bool metByB = loggedConflict(b);
  EXPECT_TRUE(metByA || metByB);
}

TEST(CloudStoreMirroringTest, APushReachesTheAppOnlyAfterTheChangeIsInTheStore) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("push");
  Install a(account.connectionString);
  Install b(account.connectionString);
  Inbox<std::size_t> tracksAtPush;
  Inbox<bool> saved;
  b.cloud()->privateCloudDatabase()->saveSubscription(
      {"CD_Track", "CD_Track-changes", true, 7, {true}}, [&](auto, auto e) { saved.push(!e); });
  ASSERT_EQ(saved.pop(), true);
  PushGate gate;
  b.cloud()->setRemoteNotificationHandler(
      gate.guard([&](const json::Json&) { tracksAtPush.push(b.fetch("Track").size()); }));
  // The listener starts on its own thread: save tracks until a push finds B holding every one.
  // A track's six records go in two batches, each announced on its own, so the push after the
  // first batch may come before the track record; a push that came before B took its batch in
  // would never find B holding the track it announced.
  bool holdsEveryTrack = false;
  for (std::int64_t id = 1; id < 60 && !holdsEveryTrack; ++id) {
    a.addTrack(id, "Track");
    ASSERT_EQ(a.sync(), std::nullopt);
    while (auto seen = tracksAtPush.pop(std::chrono::seconds(1))) {
      EXPECT_LE(*seen, static_cast<std::size_t>(id));
      holdsEveryTrack = *seen == static_cast<std::size_t>(id);
      if (holdsEveryTrack) break;
    }
  }
  ASSERT_TRUE(holdsEveryTrack) << "no push found the last track in B";
}

TEST(CloudStoreMirroringTest, OfflineChangesWaitAndNothingIsLost) {
  std::string why;
  auto server = testing::PostgresTestServer::startPrivate(&why);  // this test stops its server
  if (!server) GTEST_SKIP() << "No PostgreSQL: " << why;
  auto account = server->createAccount("offline");
  Install a(account.connectionString);
  ASSERT_EQ(a.sync(), std::nullopt);

  server->pause();
  a.addTrack(1, "Offline one");
  a.addTrack(2, "Offline two");
  EXPECT_TRUE(a.sync().has_value());  // the pass fails ...
  EXPECT_EQ(a.tracks().size(), 2u);   // ... and the store works on
  server->resume();
  ASSERT_EQ(a.sync(), std::nullopt);
  Install b(account.connectionString);
  ASSERT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks(), a.tracks());
  EXPECT_EQ(b.fixes(2), a.fixes(2));
}

TEST(CloudStoreMirroringTest, InstallsStartedFromOneCopiedStoreTakeEachOthersChanges) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("copied");
  store_test::TemporaryFolder copied;
  Install a(account.connectionString);
  a.addTrack(1, "Before the copy");
  ASSERT_EQ(a.sync(), std::nullopt);
  a.close();
  a.copyStore(copied.path());
  a.open(true);
  Install b(account.connectionString, true, {}, copied.path());  // a data folder copied from A's

  // Each makes its next objects under the same numbers as the other: their records must still
  // be apart on the server, and each must take the other's in.
  a.addTrack(2, "Made on A");
  b.addTrack(3, "Made on B");
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(b.sync(), std::nullopt);
  ASSERT_EQ(a.sync(), std::nullopt);
  const std::map<std::int64_t, std::string> all = {
      {1, "Before the copy"}, {2, "Made on A"}, {3, "Made on B"}};
  EXPECT_EQ(a.tracks(), all);
  EXPECT_EQ(b.tracks(), all);
  EXPECT_EQ(a.fixes(3), b.fixes(3));
  EXPECT_EQ(b.fixes(2), a.fixes(2));
  EXPECT_EQ(serverRecords(account.connectionString), 18u);
  // A change either makes to what was there before the copy reaches the other.
  b.rename(1, "Renamed on B");
  ASSERT_EQ(b.sync(), std::nullopt);
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_EQ(a.tracks().at(1), "Renamed on B");

  // Reopened where it is, an install keeps the name it has.
  a.close();
  a.open(true);
  a.addTrack(4, "A again");
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks().at(4), "A again");
  EXPECT_EQ(serverRecords(account.connectionString), 24u);
  CloudRecordStore records(pg::ConnectionString::parse(account.connectionString).value());
  auto changes = records.fetchChanges(kMirrorZone, 0, 1000);
  ASSERT_TRUE(changes);
  std::set<std::string> installs;
  for (const auto& record : changes->records) installs.insert(record.modifiedByDevice);
  EXPECT_EQ(installs.size(), 2u) << "two installs, three names";
}

TEST(CloudStoreMirroringTest, AnExportTheServerRefusesKeepsNothingFromArriving) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("read_only");
  Install a(account.connectionString);
  a.addTrack(1, "From A");
  ASSERT_EQ(a.sync(), std::nullopt);
  // The role listened for changes, and subscribed to them, while it could write.
  Inbox<bool> subscribed;
  a.cloud()->privateCloudDatabase()->saveSubscription(
      {"CD_Track", "CD_Track-changes", true, 7, {true}},
      [&](auto, auto e) { subscribed.push(!e); });
  ASSERT_EQ(subscribed.pop(), true);
  ASSERT_TRUE(a.cloud()->recordStore()->notificationChannel());
  // From now on the role's sessions may read and not write; A's session began before.
  ASSERT_EQ(server->runAsSuperuser("ALTER ROLE " + account.role +
                                   " SET default_transaction_read_only = on"),
            std::nullopt);
  Install b(account.connectionString);
  // A session that may only read still listens: the push its listener sends as it begins comes.
  Inbox<bool> pushed;
  PushGate gate;
  b.cloud()->setRemoteNotificationHandler(
      gate.guard([&](const json::Json&) { pushed.push(true); }));
  EXPECT_TRUE(pushed.pop()) << "B never listened";
  b.addTrack(2, "Waiting on B");
  for (int pass = 0; pass < 2; ++pass) {
    const auto error = b.sync();
    ASSERT_TRUE(error) << "the export cannot have gone through";
    EXPECT_NE(error->find("read-only transaction"), std::string::npos) << *error;
    EXPECT_EQ(b.tracks(),
              (std::map<std::int64_t, std::string>{{1, "From A"}, {2, "Waiting on B"}}));
    EXPECT_EQ(b.fixes(1), a.fixes(1));
  }
  a.rename(1, "Renamed on A");
  ASSERT_EQ(a.sync(), std::nullopt);
  EXPECT_TRUE(b.sync());
  EXPECT_EQ(b.tracks().at(1), "Renamed on A");

  // The account is unavailable while it lasts, with the server's words, said once.
  Inbox<std::pair<CloudAccountStatus, std::string>> answers;
  b.cloud()->accountStatus([&](CloudAccountStatus status, std::optional<CloudError> error) {
    answers.push({status, error ? error->localizedDescription : ""});
  });
  const auto answer = answers.pop();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->first, CloudAccountStatus::restricted);
  EXPECT_NE(answer->second.find("read-only transaction"), std::string::npos) << answer->second;
  std::vector<std::string> refusals;
  while (auto line = b.cloudLog->pop(std::chrono::seconds(0))) refusals.push_back(*line);
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals.front().find("Cloud sync is unavailable: "), 0u) << refusals.front();
  EXPECT_NE(refusals.front().find("read-only transaction"), std::string::npos) << refusals.front();
  EXPECT_EQ(serverRecords(account.connectionString), 6u);  // nothing of B's went out
}

TEST(CloudStoreMirroringTest, MirroringTurnedOnSendsWhatChangedWhileOffExactlyOnce) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("switch");
  Install a(account.connectionString, /*mirrored=*/false);
  a.addTrack(1, "Before");
  a.close();
  a.open(true);  // on: what was stored before goes out
  ASSERT_EQ(a.sync(), std::nullopt);
  a.close();
  a.open(false);  // off again: a rename and a new track wait
  a.rename(1, "Renamed while off");
  a.addTrack(2, "Added while off");
  a.close();
  a.open(true);
  ASSERT_EQ(a.sync(), std::nullopt);
  ASSERT_EQ(a.sync(), std::nullopt);  // a second pass sends nothing again
  EXPECT_EQ(serverRecords(account.connectionString), 12u);
  Install b(account.connectionString);
  ASSERT_EQ(b.sync(), std::nullopt);
  EXPECT_EQ(b.tracks(), a.tracks());
  EXPECT_EQ(b.tracks().at(1), "Renamed while off");
  EXPECT_EQ(b.fetch("Fix").size(), 10u);
}

TEST(CloudStoreMirroringTest, StopEndsAPassAtAnyPointAndKeepsWhatArrived) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("stopping");
  {
    Install a(account.connectionString);
    for (std::int64_t t = 1; t <= 3; ++t) a.addTrack(t, "Track " + std::to_string(t));
    ASSERT_EQ(a.sync(), std::nullopt);  // 18 records: pages of 4
  }
  // Blocked on the server: the records are locked by another session, so the new install's
  // first page waits on them; stop() ends it without waiting for the lock.
  {
    auto holder = pg::PgConnection::connect(
        pg::ConnectionString::parse(server->superuserConnection(account.database)).value());
    ASSERT_TRUE(holder);
    ASSERT_TRUE(holder.value()->execute("BEGIN"));
    ASSERT_TRUE(
        holder.value()->execute("LOCK TABLE korvane_cloud.records IN ACCESS EXCLUSIVE MODE"));
    Install b(account.connectionString);  // its first pass starts
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (bool waiting = false; !waiting;) {
      auto locks =
          holder.value()->query("SELECT count(*) FROM pg_catalog.pg_locks WHERE NOT granted");
      ASSERT_TRUE(locks);
      waiting = locks->int64(0, 0) > 0;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline)
          << "the page never asked for the records";
    }
    Inbox<bool> stopped;
    std::thread stopping([&] {
      b.close();
      stopped.push(true);
    });
    EXPECT_TRUE(stopped.pop()) << "stop() waited for the locked records";
    ASSERT_TRUE(holder.value()->execute("ROLLBACK"));
    stopping.join();
  }
  // Between pages: the pages the store took in stay; the next start takes the rest.
  Inbox<CloudStoreMirroring::Write> pages;
  Install c(account.connectionString, /*mirrored=*/false);
  c.close();
  c.writes = [&](CloudStoreMirroring::Write write) { pages.push(std::move(write)); };
  c.open(true);
  auto first = pages.pop();
  ASSERT_TRUE(first);
  (*first)(std::nullopt);  // the first page is in the store
  c.close();               // before the next is asked for, while it is fetched, or handed over
  // One handed over meanwhile is refused, as the app's writes refuse once closed.
  while (auto more = pages.pop(std::chrono::seconds(0))) (*more)(std::string("closed"));
  c.writes = nullptr;
  c.open(false);
  EXPECT_EQ(c.fetch("Track").size() + c.fetch("Fix").size(), 4u);
  c.close();
  c.open(true);
  ASSERT_EQ(c.sync(), std::nullopt);
  EXPECT_EQ(c.tracks().size(), 3u);
  EXPECT_EQ(c.fetch("Fix").size(), 15u);
}

}  // namespace
}  // namespace platform

namespace platform {
namespace {

/// How many of `lines` say the server lost what it acknowledged.
int lossesSaid(Inbox<std::string>& lines) {
  int said = 0;
  while (auto line = lines.pop(std::chrono::seconds(0))) {
    said += line->find("no longer holds what it acknowledged") != std::string::npos;
  }
  return said;
}

TEST(CloudStoreMirroringTest, AServerThatLostWhatItAcknowledgedIsSentItAgain) {
  KORVANE_REQUIRE_POSTGRES(server);
  using Account = testing::PostgresTestServer::Account;
  struct Row {
    const char* what;
    // Done to the database as its administrator, after track 7 and then track 8 were sent;
    // `older`: the owner's newest change when only track 7 was sent.
    std::function<std::optional<std::string>(const Account&, std::int64_t older)> lose;
  };
  const Row rows[] = {
      // As a crash of the server leaves a table someone made unlogged: no row, the counters kept.
      {"records emptied by a crash",
       [&](const Account& a, std::int64_t) {
         return server->runAsSuperuser("TRUNCATE korvane_cloud.records", a.database);
       }},
      {"restored from an older dump",
       [&](const Account& a, std::int64_t older) {
         const std::string at = std::to_string(older);
         return server->runAsSuperuser(
             "DELETE FROM korvane_cloud.records WHERE change_seq > " + at +
                 "; UPDATE korvane_cloud.owner_state SET last_change = " + at +
                 "; SELECT setval('korvane_cloud.change_sequence', " + at + ")",
             a.database);
       }},
      {"the schema dropped and made again",
       [&](const Account& a, std::int64_t) -> std::optional<std::string> {
         if (auto dropped = server->runAsSuperuser("DROP SCHEMA korvane_cloud CASCADE", a.database))
           return dropped;
         auto admin = pg::PgConnection::connect(
             pg::ConnectionString::parse(server->superuserConnection(a.database)).value());
         if (!admin) return admin.error().localizedDescription;
         const auto failed = cloud_schema::provision(*admin.value());
         if (failed.empty()) return std::nullopt;
         return failed.front().what + ": " + failed.front().error.localizedDescription;
       }},
  };
  for (const auto& row : rows) {
    const Account account = server->createAccount("lost");
    Install sender(account.connectionString);
    sender.addTrack(7, "Morning ride");
    ASSERT_EQ(sender.sync(), std::nullopt) << row.what;
    CloudRecordStore records(pg::ConnectionString::parse(account.connectionString).value());
    auto older = records.serverHistory();
    ASSERT_TRUE(older) << row.what;
    sender.addTrack(8, "Evening walk");
    ASSERT_EQ(sender.sync(), std::nullopt) << row.what;
    ASSERT_EQ(serverRecords(account.connectionString), 12u) << row.what;
    lossesSaid(sender.log);

    ASSERT_EQ(row.lose(account, older->newestChange), std::nullopt) << row.what;
    // The install that sent them sends them again, and says so once.
    ASSERT_EQ(sender.sync(), std::nullopt) << row.what;
    EXPECT_EQ(serverRecords(account.connectionString), 12u) << row.what;
    EXPECT_EQ(lossesSaid(sender.log), 1) << row.what;
    ASSERT_EQ(sender.sync(), std::nullopt) << row.what;
    EXPECT_EQ(lossesSaid(sender.log), 0) << row.what;
    // A fresh install gets every trip whole.
    Install fresh(account.connectionString);
    ASSERT_EQ(fresh.sync(), std::nullopt) << row.what;
    EXPECT_EQ(fresh.tracks(), sender.tracks()) << row.what;
    EXPECT_EQ(fresh.fixes(7), sender.fixes(7)) << row.what;
    EXPECT_EQ(fresh.fixes(8).size(), 5u) << row.what;
    EXPECT_EQ(lossesSaid(fresh.log), 0) << row.what;
    // The two go on sharing changes.
    fresh.rename(8, "Walk to the lake");
    ASSERT_EQ(fresh.sync(), std::nullopt) << row.what;
    ASSERT_EQ(sender.sync(), std::nullopt) << row.what;
    EXPECT_EQ(sender.tracks().at(8), "Walk to the lake") << row.what;
    EXPECT_EQ(lossesSaid(sender.log), 0) << row.what;
  }
}

}  // namespace
}  // namespace platform
