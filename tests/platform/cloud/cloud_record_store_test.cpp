#include "platform/cloud/cloud_record_store.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <set>

#include "platform/cloud/postgres_cloud_container.hpp"
#include "tests/platform/cloud/cloud_test_support.hpp"

namespace platform {
namespace {

using cloud_test::Inbox;
using cloud_test::PushGate;
using cloud_test::runAsMember;

CloudRecord routeRecord(std::string name, std::string title, double when) {
  CloudRecord r;
  r.recordType = "CD_RouteInfo";
  r.recordName = std::move(name);
  r.fields = {{"CD_name", title},
              {"CD_identifier", std::int64_t{42}},
              {"CD_distance", 1234.5},
              {"CD_maxSpeed", std::monostate{}},
              {"CD_creationTime", CloudDate{Date{when}}}};
  r.modificationDate = Date{when};
  r.modifiedByDevice = "device-a";
  return r;
}

RecordSave save(CloudRecord record, std::optional<std::string> expectedTag = std::nullopt) {
  return RecordSave{std::move(record), std::move(expectedTag), false};
}

/// The save of a record whose name was made for it.
RecordSave newSave(CloudRecord record) {
  RecordSave s = save(std::move(record));
  s.newName = true;
  return s;
}

CloudRecordStore storeFor(const testing::PostgresTestServer::Account& account) {
  return CloudRecordStore(pg::ConnectionString::parse(account.connectionString).value());
}

/// A silent push for every creation, change and deletion of a trip's header.
QuerySubscription everyTripChange(std::string id) {
  return {"CD_RouteInfo",
          std::move(id),
          true,
          QuerySubscription::firesOnRecordCreation | QuerySubscription::firesOnRecordUpdate |
              QuerySubscription::firesOnRecordDeletion,
          {true}};
}

TEST(CloudRecordStoreTest, SavesUpdatesConflictsAndDeletes) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto store = storeFor(server->createAccount("records"));

  // create: a new record gets a tag and the owner's first change
  auto created = store.saveRecords({save(routeRecord("r1", "Morning", 10))});
  ASSERT_TRUE(created) << created.error().localizedDescription;
  ASSERT_TRUE(created->at(0).saved);
  const SavedRecord first = *created->at(0).saved;
  EXPECT_FALSE(first.changeTag.empty());
  EXPECT_EQ(first.changeSequence, 1);

  // update with the tag just seen: stored, with a new tag
  auto renamed = routeRecord("r1", "Evening", 20);
  auto updated = store.saveRecords({save(renamed, first.changeTag)});
  ASSERT_TRUE(updated && updated->at(0).saved);
  EXPECT_NE(updated->at(0).saved->changeTag, first.changeTag);

  // update with the stale tag: a conflict carrying the server's copy; the batch goes on
  auto stale = store.saveRecords({save(routeRecord("r1", "Stale", 30), first.changeTag),
                                  save(routeRecord("r2", "Other", 30))});
  ASSERT_TRUE(stale);
  ASSERT_TRUE(stale->at(0).conflict);
  EXPECT_FALSE(stale->at(0).saved);
  EXPECT_EQ(std::get<std::string>(stale->at(0).conflict->fields.at("CD_name")), "Evening");
  EXPECT_TRUE(stale->at(1).saved);

  // records saved in one batch get tags of their own, and sequences in the batch's order
  auto pair =
      store.saveRecords({save(routeRecord("r3", "A", 31)), save(routeRecord("r4", "B", 31))});
  ASSERT_TRUE(pair && pair->at(0).saved && pair->at(1).saved);
  EXPECT_NE(pair->at(0).saved->changeTag, pair->at(1).saved->changeTag);
  EXPECT_EQ(pair->at(1).saved->changeSequence, pair->at(0).saved->changeSequence + 1);

  // the fields keep their kinds through the server
  auto fetched = store.fetchRecord(kMirrorZone, "r1");
  ASSERT_TRUE(fetched && fetched.value());
  EXPECT_EQ((*fetched.value()).fields, renamed.fields);
  EXPECT_DOUBLE_EQ((*fetched.value()).modificationDate.sinceReferenceDate, 20);

  // delete: a tombstone with no fields left
  CloudRecord gone = routeRecord("r1", "", 40);
  gone.deleted = true;
  auto deleted = store.saveRecords({save(gone, updated->at(0).saved->changeTag)});
  ASSERT_TRUE(deleted && deleted->at(0).saved);
  auto tombstone = store.fetchRecord(kMirrorZone, "r1");
  ASSERT_TRUE(tombstone && tombstone.value());
  EXPECT_TRUE((*tombstone.value()).deleted);
  EXPECT_TRUE((*tombstone.value()).fields.empty());

  // deleting what the server never had changes nothing
  CloudRecord never = routeRecord("never", "", 50);
  never.deleted = true;
  ASSERT_TRUE(store.saveRecords({save(never)}));
  EXPECT_FALSE(store.fetchRecord(kMirrorZone, "never").value());
}

TEST(CloudRecordStoreTest, ABatchMixingNewAndKnownRecordsIsWrittenTogether) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto store = storeFor(server->createAccount("mixed"));
  auto first = store.saveRecords(
      {save(routeRecord("kept", "Kept", 1)), save(routeRecord("stale", "Server's", 1)),
       save(routeRecord("forced", "Server's", 1)), save(routeRecord("gone", "Gone", 1))});
  ASSERT_TRUE(first) << first.error().localizedDescription;
  const auto tagOf = [&](std::size_t i) { return first->at(i).saved->changeTag; };
  CloudRecord goneNow = routeRecord("gone", "", 2);
  goneNow.deleted = true;
  CloudRecord neverThere = routeRecord("never-there", "", 2);
  neverThere.deleted = true;
  RecordSave forced = save(routeRecord("forced", "Mine", 2), "an old tag");
  forced.overwrite = true;

  auto mixed = store.saveRecords({
      newSave(routeRecord("new-1", "New", 2)),  // a name made for this save: not looked up
      save(routeRecord("kept", "Renamed", 2), tagOf(0)),    // replaces the copy it saw
      save(routeRecord("stale", "Mine", 2), "an old tag"),  // meets a newer copy
      forced,                                               // replaces whatever is there
      save(goneNow, tagOf(3)),                              // a deletion
      save(neverThere),                                     // a deletion the server never needed
      save(routeRecord("new-2", "First", 2)),               // given twice: the last save counts
      save(routeRecord("new-2", "Second", 2)),
  });
  ASSERT_TRUE(mixed) << mixed.error().localizedDescription;
  ASSERT_EQ(mixed->size(), 8u);
  struct Expected {
    const char* name;
    bool saved;
    bool conflict;
  };
  const Expected expected[] = {{"new-1", true, false},  {"kept", true, false},
                               {"stale", false, true},  {"forced", true, false},
                               {"gone", true, false},   {"never-there", true, false},
                               {"new-2", false, false}, {"new-2", true, false}};
  std::vector<std::int64_t> sequences;
  for (std::size_t i = 0; i < 8; ++i) {
    const auto& answer = mixed->at(i);
    EXPECT_EQ(answer.recordName, expected[i].name) << i;
    EXPECT_EQ(answer.saved.has_value(), expected[i].saved) << expected[i].name;
    EXPECT_EQ(answer.conflict.has_value(), expected[i].conflict) << expected[i].name;
    if (answer.saved && answer.saved->changeSequence > 0) {
      sequences.push_back(answer.saved->changeSequence);
    }
  }
  EXPECT_EQ(std::get<std::string>(mixed->at(2).conflict->fields.at("CD_name")), "Server's");
  // The five written got changes of their own from the server, after the first batch's four.
  std::sort(sequences.begin(), sequences.end());
  ASSERT_EQ(sequences.size(), 5u);
  EXPECT_EQ(std::adjacent_find(sequences.begin(), sequences.end()), sequences.end());
  EXPECT_GT(sequences.front(), 4);

  // What a second install reads: the server's copies as the batch left them, in change order.
  auto changes = store.fetchChanges(kMirrorZone, 4, 100);
  ASSERT_TRUE(changes);
  std::map<std::string, std::string> names;
  for (const auto& r : changes->records) {
    names[r.recordName] = r.deleted ? "(deleted)" : std::get<std::string>(r.fields.at("CD_name"));
    EXPECT_EQ(r.changeTag,
              std::find_if(mixed->begin(), mixed->end(),
                           [&](const auto& a) { return a.saved && a.recordName == r.recordName; })
                  ->saved->changeTag)
        << r.recordName;
  }
  EXPECT_EQ(names, (std::map<std::string, std::string>{{"new-1", "New"},
                                                       {"kept", "Renamed"},
                                                       {"forced", "Mine"},
                                                       {"gone", "(deleted)"},
                                                       {"new-2", "Second"}}));
  EXPECT_EQ(changes->token, sequences.back());
  EXPECT_EQ((*store.fetchRecord(kMirrorZone, "kept").value()).creationDate.sinceReferenceDate, 1);
}

TEST(CloudRecordStoreTest, ANewNameTheServerHasIsStoredOverOnlyWhenItIsTheSavingInstallsOwn) {
  KORVANE_REQUIRE_POSTGRES(server);
  struct Row {
    const char* what;
    const char* byDevice;  // of the server's copy
    bool deleted;          // whether the server's copy is a tombstone
    bool storedOver;
  };
  const Row rows[] = {
      // the saving install's own save whose answer it never had (it ended meanwhile)
      {"its own copy", "device-a", false, true},
      // a deleted record of an object the name was made for before
      {"a deletion by another install", "device-b", true, true},
      // another install changed the record meanwhile: the dates decide, at the saving install
      {"another install's change", "device-b", false, false},
  };
  for (const auto& row : rows) {
    auto store = storeFor(server->createAccount("again"));
    CloudRecord copy = routeRecord("taken", "Server's", 5);
    copy.modifiedByDevice = row.byDevice;
    copy.deleted = row.deleted;
    ASSERT_TRUE(store.saveRecords({save(routeRecord("taken", "First", 1))}));
    auto first = store.fetchRecord(kMirrorZone, "taken");
    ASSERT_TRUE(store.saveRecords({save(copy, (*first.value()).changeTag)})) << row.what;
    // sent as new beside a record that is new indeed: the batch is stored either way
    auto answers = store.saveRecords(
        {newSave(routeRecord("taken", "Again", 9)), newSave(routeRecord("fresh", "Fresh", 9))});
    ASSERT_TRUE(answers) << row.what << ": " << answers.error().localizedDescription;
    EXPECT_TRUE(answers->at(1).saved) << row.what;
    EXPECT_EQ(answers->at(0).saved.has_value(), row.storedOver) << row.what;
    EXPECT_EQ(answers->at(0).conflict.has_value(), !row.storedOver) << row.what;
    auto held = store.fetchRecord(kMirrorZone, "taken");
    ASSERT_TRUE(held && held.value()) << row.what;
    if (row.storedOver) {
      EXPECT_FALSE((*held.value()).deleted) << row.what;
      EXPECT_EQ(std::get<std::string>((*held.value()).fields.at("CD_name")), "Again") << row.what;
      EXPECT_EQ((*held.value()).changeSequence, answers->at(0).saved->changeSequence) << row.what;
      EXPECT_NE(answers->at(0).saved->changeTag, answers->at(1).saved->changeTag) << row.what;
    } else {
      EXPECT_EQ(std::get<std::string>(answers->at(0).conflict->fields.at("CD_name")), "Server's")
          << row.what;
      EXPECT_EQ(std::get<std::string>((*held.value()).fields.at("CD_name")), "Server's")
          << row.what;
    }
    // one record of each name, whatever happened
    auto all = store.fetchChanges(kMirrorZone, 0, 100);
    ASSERT_TRUE(all) << row.what;
    EXPECT_EQ(all->records.size(), 2u) << row.what;
  }
}

TEST(CloudRecordStoreTest, ABatchTheServerRefusesStoresNothing) {
  KORVANE_REQUIRE_POSTGRES(server);
  struct Row {
    const char* what;
    RecordSave refused;
  };
  const Row rows[] = {
      // a NUL byte is no text the server keeps
      {"a name with a NUL byte", save(routeRecord(std::string("bad\0name", 8), "Bad", 2))},
  };
  for (const auto& row : rows) {
    auto store = storeFor(server->createAccount("refused"));
    auto before = store.saveRecords({save(routeRecord("before", "Before", 1))});
    ASSERT_TRUE(before);
    // the whole batch goes, the good record with it
    auto refused = store.saveRecords({save(routeRecord("good", "Good", 2)), row.refused});
    EXPECT_FALSE(refused) << row.what;
    EXPECT_FALSE(store.fetchRecord(kMirrorZone, "good").value()) << row.what;
    EXPECT_EQ(std::get<std::string>(
                  (*store.fetchRecord(kMirrorZone, "before").value()).fields.at("CD_name")),
              "Before")
        << row.what;
    // and no change of it is read: after the first save comes the next one only
    auto next = store.saveRecords({save(routeRecord("after", "After", 3))});
    ASSERT_TRUE(next) << row.what << ": " << next.error().localizedDescription;
    auto changes = store.fetchChanges(kMirrorZone, before->at(0).saved->changeSequence, 100);
    ASSERT_TRUE(changes) << row.what;
    ASSERT_EQ(changes->records.size(), 1u) << row.what;
    EXPECT_EQ(changes->records.front().recordName, "after") << row.what;
    EXPECT_EQ(changes->token, next->at(0).saved->changeSequence) << row.what;
  }
}

TEST(CloudRecordStoreTest, ChangesComeInChangeOrderAcrossPages) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto store = storeFor(server->createAccount("pages"));
  std::vector<RecordSave> batch;
  for (int i = 0; i < 5; ++i) batch.push_back(save(routeRecord("p" + std::to_string(i), "", i)));
  auto saved = store.saveRecords(batch);
  ASSERT_TRUE(saved);
  // p1 changes again, so it moves behind the others; p3 is deleted
  ASSERT_TRUE(
      store.saveRecords({save(routeRecord("p1", "again", 9), saved->at(1).saved->changeTag)}));
  CloudRecord gone = routeRecord("p3", "", 10);
  gone.deleted = true;
  ASSERT_TRUE(store.saveRecords({save(gone, saved->at(3).saved->changeTag)}));

  std::vector<std::string> order;
  std::int64_t token = 0;
  int pages = 0;
  for (bool more = true; more; ++pages) {
    auto page = store.fetchChanges(kMirrorZone, token, 2);
    ASSERT_TRUE(page);
    for (const auto& r : page->records) order.push_back(r.recordName + (r.deleted ? "-" : ""));
    EXPECT_GT(page->token, token - 1);
    token = page->token;
    more = page->moreComing;
  }
  EXPECT_EQ(order, (std::vector<std::string>{"p0", "p2", "p4", "p1", "p3-"}));
  EXPECT_EQ(pages, 3);
  // nothing after the last token
  auto after = store.fetchChanges(kMirrorZone, token, 2);
  ASSERT_TRUE(after);
  EXPECT_TRUE(after->records.empty());
  EXPECT_EQ(after->token, token);
}

TEST(CloudRecordStoreTest, ABatchSaysWhichOfTheOwnersChangeNumbersAreItsAlone) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("spans");
  auto first = storeFor(account);
  auto second = storeFor(account);  // another install of the same role
  auto insert = [](const std::string& name, double when) {
    return newSave(routeRecord(name, "", when));
  };
  RecordSave replace = save(routeRecord("b1", "", 4));
  replace.overwrite = true;
  struct Row {
    const char* what;
    CloudRecordStore& store;
    std::vector<RecordSave> batch;
    std::vector<std::string> changed;  // the changes the batch's span holds, in order
  };
  CloudRecord unsent = routeRecord("never-sent", "", 5);
  unsent.deleted = true;
  Row rows[] = {
      {"a first batch", first, {insert("a1", 1), insert("a2", 2)}, {"a1", "a2"}},
      {"another install's", second, {insert("b1", 3)}, {"b1"}},
      {"one that replaces and inserts", first, {replace, insert("a3", 4)}, {"a3", "b1"}},
      {"one that conflicts only", second, {save(routeRecord("a1", "", 5), "stale")}, {}},
      {"one that deletes what the server never had", first, {save(unsent)}, {}},
  };
  std::int64_t previousEnd = 0;  // a new owner's first change is the first after 0
  for (auto& row : rows) {
    ChangeSpan span{-1, -1};
    auto saved = row.store.saveRecords(row.batch, &span);
    ASSERT_TRUE(saved) << row.what << ": " << saved.error().localizedDescription;
    // The spans follow one another: no change of the owner lies between two saves.
    EXPECT_EQ(span.after, previousEnd) << row.what;
    previousEnd = span.upTo;
    auto changes = first.fetchChanges(kMirrorZone, span.after, 100);
    ASSERT_TRUE(changes) << row.what;
    std::vector<std::string> inSpan;
    for (const auto& r : changes->records) {
      if (r.changeSequence <= span.upTo) inSpan.push_back(r.recordName);
    }
    EXPECT_EQ(inSpan, row.changed) << row.what;
    EXPECT_EQ(changes->token, span.upTo) << row.what;  // nothing after it yet
  }
}

TEST(CloudRecordStoreTest, ABatchThatWaitedForAnotherSaveSpansNoneOfItsChanges) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("waited");
  auto store = storeFor(account);
  ASSERT_TRUE(store.saveRecords({newSave(routeRecord("a1", "", 1))}));
  const auto target = pg::ConnectionString::parse(account.connectionString).value();
  auto other = pg::PgConnection::connect(target);
  auto watcher = pg::PgConnection::connect(target);
  ASSERT_TRUE(other && watcher);

  // Another install's save holds the owner's row, with a change of its own numbered, when this
  // batch comes: the batch waits for it, and its span begins after that change.
  auto holding = std::make_unique<pg::PgTransaction>(*other.value());
  ASSERT_FALSE(holding->begin());
  ASSERT_TRUE(other.value()->execute(
      "INSERT INTO korvane_cloud.owner_state AS s (owner) VALUES (current_user) "
      "ON CONFLICT (owner) DO UPDATE SET owner = s.owner"));
  ASSERT_TRUE(other.value()->execute(
      "UPDATE korvane_cloud.records SET modified_by = 'another-install' WHERE record_name = 'a1'"));
  ChangeSpan span{-1, -1};
  auto waiting = std::async(std::launch::async, [&] {
    return store.saveRecords({newSave(routeRecord("a2", "", 2))}, &span);
  });
  const char* waitingForALock =
      "SELECT pg_catalog.count(*) FROM pg_catalog.pg_stat_activity "
      "WHERE usename = current_user AND wait_event_type = 'Lock'";
  for (;;) {
    auto waiters = watcher.value()->execute(waitingForALock);
    ASSERT_TRUE(waiters);
    if (waiters->int64(0, 0) > 0) break;
    ASSERT_NE(waiting.wait_for(std::chrono::seconds(0)), std::future_status::ready)
        << "the batch did not wait for the owner's row";
  }
  ASSERT_FALSE(holding->commit());
  auto saved = waiting.get();
  ASSERT_TRUE(saved) << saved.error().localizedDescription;

  auto changes = store.fetchChanges(kMirrorZone, span.after, 100);
  ASSERT_TRUE(changes);
  std::vector<std::string> inSpan;
  for (const auto& r : changes->records) {
    if (r.changeSequence <= span.upTo) inSpan.push_back(r.recordName);
  }
  EXPECT_EQ(inSpan, std::vector<std::string>{"a2"});
}

TEST(CloudRecordStoreTest, ARoleSeesAndChangesOnlyItsOwnRows) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto alice = server->createAccount("alice");
  auto bob = server->createAccount("bob", alice.database);  // same database, another role
  auto aliceStore = storeFor(alice);
  ASSERT_TRUE(aliceStore.saveRecords({save(routeRecord("shared-name", "Alice's", 1))}));
  ASSERT_FALSE(aliceStore.saveSubscription({"CD_RouteInfo", "alice-sub", true, 7, {true}}));

  auto bobStore = storeFor(bob);
  EXPECT_FALSE(bobStore.fetchRecord(kMirrorZone, "shared-name").value());
  EXPECT_TRUE(bobStore.fetchChanges(kMirrorZone, 0, 100)->records.empty());
  EXPECT_TRUE(bobStore.subscriptions()->empty());

  // Bob's own SQL cannot reach Alice's rows: updates find nothing, an insert for her is refused.
  auto bobSql =
      pg::PgConnection::connect(pg::ConnectionString::parse(bob.connectionString).value());
  ASSERT_TRUE(bobSql);
  auto& c = *bobSql.value();
  EXPECT_EQ(c.execute("UPDATE korvane_cloud.records SET deleted = true")->rows(), 0);
  auto count = c.execute("SELECT count(*) FROM korvane_cloud.records");
  EXPECT_EQ(count->int64(0, 0), 0);
  auto forged = c.query(
      "INSERT INTO korvane_cloud.records (owner, zone, record_name, record_type, fields, "
      "created_at, modified_at, change_tag, modified_by, change_seq) VALUES ($1, 'mirror', 'x', "
      "'CD_RouteInfo', '{}', now(), now(), 't', 'd', 1)",
      {alice.role});
  ASSERT_FALSE(forged);
  EXPECT_EQ(forged.error().code, CloudError::permissionFailure);
  EXPECT_FALSE(c.execute("ALTER TABLE korvane_cloud.records DISABLE ROW LEVEL SECURITY"));

  // Bob's record of the same name is his own, and Alice's copy is untouched.
  ASSERT_TRUE(bobStore.saveRecords({save(routeRecord("shared-name", "Bob's", 2))}));
  auto mine = aliceStore.fetchRecord(kMirrorZone, "shared-name");
  EXPECT_EQ(std::get<std::string>((*mine.value()).fields.at("CD_name")), "Alice's");
}

TEST(CloudRecordStoreTest, ConnectionStringsThatCarryAPasswordAreRefused) {
  struct Row {
    const char* what;
    const char* text;
    bool accepted;
  };
  const Row rows[] = {
      {"uri", "postgresql://me@db.example/trips", true},
      {"key words", "host=/run/pg dbname=trips user=me", true},
      {"service", "service=korvane", true},
      {"password in uri", "postgresql://me:secret@db.example/trips", false},
      {"password key word", "host=db dbname=trips password=secret", false},
      {"not a connection string", "host='unclosed", false},
  };
  for (const auto& row : rows) {
    auto parsed = pg::ConnectionString::parse(row.text);
    EXPECT_EQ(parsed.ok(), row.accepted) << row.what;
    if (parsed) {
      EXPECT_EQ(parsed->describe().find("secret"), std::string::npos) << row.what;
    } else {
      EXPECT_EQ(parsed.error().localizedDescription.find("secret"), std::string::npos) << row.what;
    }
  }
  EXPECT_EQ(pg::ConnectionString::parse("postgresql://me@db.example/trips")->describe(),
            "me@db.example/trips");
}

/// The process's peak resident memory, in bytes, since it was last reset (resetPeakMemory()).
std::int64_t peakMemory() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.starts_with("VmHWM:")) return std::stoll(line.substr(6)) * 1024;
  }
  return -1;
}

bool resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.close();
  return !clear.fail();
}

CloudRecord fix(std::string name, std::int64_t track) {
  CloudRecord r;
  r.recordType = "CD_Fix";
  r.recordName = std::move(name);
  r.fields = {{"CD_track", track}, {"CD_latitude", 52.5}};
  r.modifiedByDevice = "peer";
  return r;
}

TEST(CloudRecordStoreTest, ARecordPastWhatOneMayHoldIsSetAsideUnreadWithWhatTellsWhereItBelongs) {
  KORVANE_REQUIRE_POSTGRES(server);
  // Made by a member in psql: one text of the middle record far past what a record may hold.
  struct Row {
    const char* what;
    const char* change;
  };
  const Row rows[] = {
      {"a field of 24 MB",
       "fields = fields || jsonb_build_object('CD_note', jsonb_build_object('string', "
       "repeat('x', 24 << 20)))"},
      {"a record type of 8 MB", "record_type = 'CD_' || repeat('T', 8 << 20)"},
      {"a device name of 8 MB", "modified_by = repeat('d', 8 << 20)"},
      // Each field small, so only their number passes what a record may hold.
      {"1,000,000 fields of 100 bytes",
       "fields = fields || (SELECT jsonb_object_agg('f' || i, jsonb_build_object('string', "
       "repeat('x', 84))) FROM generate_series(1, 1000000) AS i)"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    auto account = server->createAccount("oversized");
    auto store = storeFor(account);
    ASSERT_TRUE(
        store.saveRecords({save(fix("before", 7)), save(fix("big", 7)), save(fix("after", 7))}));
    runAsMember(account.connectionString, std::string("UPDATE korvane_cloud.records SET ") +
                                              row.change + " WHERE record_name = 'big'");

    ASSERT_TRUE(resetPeakMemory());
    const std::int64_t before = peakMemory();
    auto changes = store.fetchChanges(kMirrorZone, 0, 100);
    const std::int64_t grown = peakMemory() - before;
    ASSERT_TRUE(changes) << changes.error().localizedDescription;
    // Never read whole: the process grew by far less than the record.
    EXPECT_LT(grown, std::int64_t{6} << 20);
    std::vector<std::string> names;
    for (const auto& r : changes->records) names.push_back(r.recordName);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"after", "before"}));
    ASSERT_EQ(changes->unreadable.size(), 1u);
    const auto& aside = changes->unreadable.front();
    EXPECT_LT(aside.why.size(), 1024u) << "the line quotes the record whole";
    EXPECT_NE(aside.why.find("more than a record may"), std::string::npos)
        << aside.why.substr(0, 300);
    ASSERT_TRUE(aside.readable);  // its small fields still tell which track it belongs to
    // What it hands on is bounded whatever its number of fields: a few dozen small ones.
    EXPECT_LE(aside.readable->fields.size(), 64u);
    EXPECT_EQ(aside.readable->fields.count("CD_note"), 0u);
    EXPECT_EQ(aside.readable->fields.at("CD_track"), CloudFieldValue(std::int64_t{7}));
    EXPECT_FALSE(changes->moreComing);
  }
}

TEST(CloudRecordStoreTest, APageOfChangesEndsOnceItsRecordsPassWhatAPageMayHold) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("big_page");
  // Forty records of 900 kB each, each within what a record may hold: 36 MB together.
  runAsMember(account.connectionString,
              "INSERT INTO korvane_cloud.records (zone, record_name, record_type, fields, "
              "created_at, modified_at, change_tag, modified_by) SELECT 'mirror', "
              "pg_catalog.format('note-%s', pg_catalog.lpad(i::text, 2, '0')), 'CD_Note', "
              "jsonb_build_object('CD_text', jsonb_build_object('string', repeat('x', 900000))), "
              "now(), now(), 't' || i, 'peer' FROM generate_series(1, 40) AS i");
  auto store = storeFor(account);
  std::vector<std::string> arrived;
  std::int64_t token = 0;
  int pages = 0;
  for (bool more = true; more; ++pages) {
    ASSERT_LT(pages, 40);
    auto page = store.fetchChanges(kMirrorZone, token, 1000);
    ASSERT_TRUE(page) << page.error().localizedDescription;
    std::size_t bytes = 0;
    for (const auto& r : page->records) {
      bytes += std::get<std::string>(r.fields.at("CD_text")).size();
      arrived.push_back(r.recordName);
    }
    EXPECT_LE(bytes, std::size_t{18} << 20) << "page " << pages;
    EXPECT_TRUE(page->unreadable.empty());
    token = page->token;
    more = page->moreComing;
  }
  EXPECT_GE(pages, 3);
  ASSERT_EQ(arrived.size(), 40u);
  EXPECT_TRUE(std::is_sorted(arrived.begin(), arrived.end())) << "out of change order";
  EXPECT_EQ(std::set<std::string>(arrived.begin(), arrived.end()).size(), 40u);
}

TEST(PostgresCloudContainerTest, AccountStatusFollowsTheNamedServer) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("status");
  struct Row {
    const char* what;
    std::optional<std::string> connection;
    CloudAccountStatus expected;
  };
  const Row rows[] = {
      {"no server named", std::nullopt, CloudAccountStatus::noAccount},
      {"empty name", std::string(), CloudAccountStatus::noAccount},
      {"a working server", account.connectionString, CloudAccountStatus::available},
      {"nobody listens there",
       "host=" + (server->folder() / "nothing-here").string() +
           " dbname=x user=y connect_timeout=2",
       CloudAccountStatus::temporarilyUnavailable},
      {"a password on the command line", "host=/tmp dbname=x password=p",
       CloudAccountStatus::couldNotDetermine},
  };
  for (const auto& row : rows) {
    Inbox<CloudAccountStatus> answers;
    auto container =
        PostgresCloudContainer::create("iCloud.test", row.connection, cloud_test::runNow);
    container->accountStatus([&](CloudAccountStatus s, auto) { answers.push(s); });
    EXPECT_EQ(answers.pop(), row.expected) << row.what;
  }
}

TEST(PostgresCloudContainerTest, SubscriptionsFireOnTheirRecordTypeAndChanges) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("pushes");
  Inbox<json::Json> pushes;
  auto container =
      PostgresCloudContainer::create("iCloud.test", account.connectionString, cloud_test::runNow);
  const QuerySubscription all = everyTripChange("CD_RouteInfo-changes");
  QuerySubscription deletions{
      "CD_RoutePoint", "points-deleted", true, QuerySubscription::firesOnRecordDeletion, {true}};
  Inbox<bool> saved;
  for (const auto& s : {all, deletions}) {
    container->privateCloudDatabase()->saveSubscription(s, [&](auto, auto e) { saved.push(!e); });
    ASSERT_EQ(saved.pop(), true);
  }
  PushGate gate;
  container->setRemoteNotificationHandler(gate.guard([&](const json::Json& p) { pushes.push(p); }));
  auto store = storeFor(account);
  // The listener connects on its own thread; a first change tells when it hears.
  std::optional<json::Json> first;
  CloudRecord probe = routeRecord("probe", "", 1);
  for (int attempt = 0; attempt < 100 && !first; ++attempt) {
    ASSERT_TRUE(store.saveRecords({save(probe)}));
    probe.recordName += "x";
    first = pushes.pop(std::chrono::seconds(1));
  }
  ASSERT_TRUE(first) << "no push arrived";
  while (pushes.pop(std::chrono::seconds(1))) {
  }

  struct Row {
    const char* what;
    std::string type;
    bool deleted;
    std::optional<std::string> expectedSubscription;
    int reason;
  };
  const Row rows[] = {
      {"route created", "CD_RouteInfo", false, "CD_RouteInfo-changes", 1},
      {"route updated", "CD_RouteInfo", false, "CD_RouteInfo-changes", 2},
      {"route deleted", "CD_RouteInfo", true, "CD_RouteInfo-changes", 3},
      {"point created: not watched", "CD_RoutePoint", false, std::nullopt, 0},
      {"point deleted", "CD_RoutePoint", true, "points-deleted", 3},
      {"other type", "CD_Other", false, std::nullopt, 0},
  };
  std::map<std::string, std::string> tags;
  double when = 2;  // each change later than the one before, as an install's edits are
  for (const auto& row : rows) {
    CloudRecord r = routeRecord(row.type + "-record", "x", when++);
    r.recordType = row.type;
    r.deleted = row.deleted;
    std::optional<std::string> tag;
    if (tags.count(r.recordName)) tag = tags[r.recordName];
    auto result = store.saveRecords({save(r, tag)});
    ASSERT_TRUE(result && result->at(0).saved) << row.what;
    tags[r.recordName] = result->at(0).saved->changeTag;
    if (!row.expectedSubscription) {
      EXPECT_FALSE(pushes.pop(std::chrono::seconds(1))) << row.what;
      continue;
    }
    auto push = pushes.pop();
    ASSERT_TRUE(push) << row.what;
    EXPECT_EQ((*push)["ck"]["qry"]["sid"], *row.expectedSubscription) << row.what;
    EXPECT_EQ((*push)["ck"]["qry"]["fo"], row.reason) << row.what;
    EXPECT_EQ((*push)["ck"]["cid"], "iCloud.test") << row.what;
    EXPECT_EQ((*push)["aps"]["content-available"], 1) << row.what;
    EXPECT_FALSE(push->contains("fields")) << row.what;  // a silent push carries no user data
  }
}

// An install that fetched at launch must not miss a change that landed between that fetch and
// the moment LISTEN took hold: the listener says, as it begins, that anything may have changed.
TEST(PostgresCloudContainerTest, AChangeMadeBeforeListeningBeganIsAnnouncedOnceItListens) {
  KORVANE_REQUIRE_POSTGRES(server);
  auto account = server->createAccount("early-change");
  auto container =
      PostgresCloudContainer::create("iCloud.test", account.connectionString, cloud_test::runNow);
  Inbox<bool> saved;
  container->privateCloudDatabase()->saveSubscription(everyTripChange("trips"),
                                                      [&](auto, auto e) { saved.push(!e); });
  ASSERT_EQ(saved.pop(), true);
  // Another install's change lands before this one listens, and nothing changes after it.
  auto written = storeFor(account).saveRecords({save(routeRecord("early", "Early", 1))});
  ASSERT_TRUE(written && written->at(0).saved);

  Inbox<json::Json> pushes;
  PushGate gate;
  container->setRemoteNotificationHandler(gate.guard([&](const json::Json& p) { pushes.push(p); }));
  auto push = pushes.pop();
  ASSERT_TRUE(push) << "the change made before listening was never announced";
  EXPECT_EQ((*push)["ck"]["qry"]["sid"], "trips");
  container->stopPushes();
}

}  // namespace
}  // namespace platform
