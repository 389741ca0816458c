#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <thread>

#include "platform/store/database.hpp"
#include "platform/store/write_ahead_log_owner.hpp"
#include "store_test_support.hpp"

namespace platform {
namespace {

using store_test::TemporaryFolder;

FetchRequest fixesOf(std::int64_t track) {
  FetchRequest r("Fix");
  r.predicate = Predicate::equal("track", Value::integer(track));
  return r;
}

void addFix(ManagedObjectContext& c, std::int64_t track, double latitude,
            std::optional<double> speed = std::nullopt) {
  auto fix = c.insertNewObject("Fix");
  fix->setInteger("track", track);
  fix->setDouble("latitude", latitude);
  fix->setOptionalDouble("speed", speed);
}

class ContextTest : public ::testing::Test {
 protected:
  TemporaryFolder folder;
  std::filesystem::path file = folder.file("s.sqlite");
  std::unique_ptr<PersistentContainer> container =
      store_test::openContainer(file, store_test::versioned());
};

TEST_F(ContextTest, InsertFetchSortLimitAndLastInserted) {
  auto c = container->newBackgroundContext();
  c->performAndWait([&] {
    addFix(*c, 1, 30.0, 2.0);
    addFix(*c, 2, 99.0);
    addFix(*c, 1, 10.0);
    addFix(*c, 1, 20.0);
    EXPECT_TRUE(c->hasChanges());
    EXPECT_TRUE(c->save().ok());
    EXPECT_FALSE(c->hasChanges());
  });
  auto view = container->viewContext();
  FetchRequest sorted = fixesOf(1);
  sorted.sortDescriptors = {{"latitude", true}};
  auto fixes = view->fetch(sorted);
  ASSERT_TRUE(fixes);
  ASSERT_EQ(fixes->size(), 3u);  // the other track's fix is not mixed in
  EXPECT_EQ(fixes->at(0)->doubleValue("latitude"), 10.0);
  EXPECT_EQ(fixes->at(2)->doubleValue("latitude"), 30.0);
  EXPECT_EQ(fixes->at(2)->doubleValue("speed"), 2.0);
  EXPECT_EQ(fixes->at(0)->doubleValue("speed"), std::nullopt);  // absent stays absent

  FetchRequest last = fixesOf(1);
  last.sortDescriptors = {{SortDescriptor::kObjectID, false}};
  last.fetchLimit = 1;
  auto lastFix = view->fetch(last);
  ASSERT_TRUE(lastFix);
  ASSERT_EQ(lastFix->size(), 1u);
  EXPECT_EQ(lastFix->front()->doubleValue("latitude"), 20.0);  // inserted last, not largest
  last.fetchLimit = 0;                                         // fetchFirst limits the read itself
  auto first = view->fetchFirst(last);
  ASSERT_TRUE(first);
  ASSERT_NE(first.value(), nullptr);
  EXPECT_EQ(first.value()->doubleValue("latitude"), 20.0);
  auto none = view->fetchFirst(fixesOf(7));
  ASSERT_TRUE(none);
  EXPECT_EQ(none.value(), nullptr);

  FetchRequest in("Fix");
  in.predicate = Predicate::in("track", {Value::integer(2), Value::integer(7)});
  EXPECT_EQ(view->count(in).value(), 1u);
}

TEST_F(ContextTest, FetchSeesOwnPendingChangesAndUpdatesAndDeletes) {
  auto c = container->newBackgroundContext();
  addFix(*c, 1, 1.0);
  auto fetched = c->fetch(fixesOf(1));
  ASSERT_TRUE(fetched);
  ASSERT_EQ(fetched->size(), 1u);
  // Not visible elsewhere before save.
  EXPECT_EQ(container->viewContext()->count(fixesOf(1)).value(), 0u);
  fetched->front()->setDouble("latitude", 5.0);
  EXPECT_TRUE(c->save().ok());
  auto view = container->viewContext()->fetch(fixesOf(1));
  EXPECT_EQ(view->front()->doubleValue("latitude"), 5.0);

  auto d = container->newBackgroundContext();
  auto again = d->fetch(fixesOf(1));
  d->deleteObject(again->front());
  EXPECT_TRUE(d->hasChanges());
  EXPECT_EQ(d->count(fixesOf(1)).value(), 0u);
  EXPECT_TRUE(d->save().ok());
  EXPECT_EQ(container->viewContext()->count(fixesOf(1)).value(), 0u);
}

TEST_F(ContextTest, ContextWithoutChangesHasNothingToSave) {
  auto c = container->newBackgroundContext();
  auto fetched = c->fetch(fixesOf(1));
  EXPECT_FALSE(c->hasChanges());
  auto inserted = c->insertNewObject("Fix");
  c->deleteObject(inserted);  // inserted and deleted again: nothing to write
  EXPECT_FALSE(c->hasChanges());
  EXPECT_TRUE(c->save().ok());
}

// A save that SQLite commits without writing a page succeeds on a full disk too, so only a save
// whose commit wrote pages counts as one that reached the files.
TEST_F(ContextTest, OnlyASaveThatWrotePagesCountsAsWritten) {
  auto c = container->newBackgroundContext();
  addFix(*c, 1, 1.0);
  ASSERT_TRUE(c->save().ok());
  EXPECT_EQ(c->savesThatWrote(), 1u);
  auto first = c->fetchFirst(fixesOf(1));
  ASSERT_TRUE(first && first.value());
  const auto fix = first.value();

  struct Row {
    const char* what;
    std::function<void()> change;
    bool writes;
  };
  const Row rows[] = {
      {"nothing", [] {}, false},
      {"an insert deleted again", [&] { c->deleteObject(c->insertNewObject("Fix")); }, false},
      {"a row updated to the values it holds",
       [&] {
         EXPECT_TRUE(c->updateFirst(fixesOf(1), {{"latitude", Value::real(1.0)}}).value());
       },
       false},
      {"an update that matches no row",
       [&] {
         EXPECT_FALSE(c->updateFirst(fixesOf(7), {{"latitude", Value::real(3.0)}}).value());
       },
       false},
      {"an object set to a new value", [&] { fix->setDouble("latitude", 2.0); }, true},
      {"a row updated to a new value",
       [&] {
         EXPECT_TRUE(c->updateFirst(fixesOf(1), {{"latitude", Value::real(3.0)}}).value());
       },
       true},
      {"an insert", [&] { addFix(*c, 2, 4.0); }, true},
  };
  for (const auto& row : rows) {
    const std::uint64_t before = c->savesThatWrote();
    EXPECT_TRUE(c->performInSavepoint(row.change).ok()) << row.what;
    EXPECT_TRUE(c->save().ok()) << row.what;
    EXPECT_EQ(c->savesThatWrote() - before, row.writes ? 1u : 0u) << row.what;
  }
  EXPECT_EQ(container->viewContext()->fetchFirst(fixesOf(1)).value()->doubleValue("latitude"), 3.0);
}

TEST_F(ContextTest, FailedSaveRollsBackTheWholeWrite) {
  {
    // A fault injected from outside, as a full disk would: inserts of latitude 666 abort.
    auto db = Database::open(file, Database::OpenMode::readWrite);
    ASSERT_TRUE(
        db->get()->execute("CREATE TRIGGER refuse BEFORE INSERT ON Fix WHEN NEW.latitude = 666 "
                           "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  }
  auto c = container->newBackgroundContext();
  addFix(*c, 1, 1.0);
  addFix(*c, 1, 666.0);
  auto saved = c->save();
  ASSERT_FALSE(saved.ok());
  EXPECT_NE(saved.error().description.find("disk says no"), std::string::npos);
  EXPECT_FALSE(c->hasChanges());  // the write is dropped, not half-kept
  EXPECT_EQ(container->viewContext()->count(fixesOf(1)).value(), 0u);
  // Later writes go on.
  auto d = container->newBackgroundContext();
  addFix(*d, 1, 2.0);
  EXPECT_TRUE(d->save().ok());
  EXPECT_EQ(container->viewContext()->count(fixesOf(1)).value(), 1u);
}

TEST_F(ContextTest, WritesInSavepointsCommitTogetherAndFailAlone) {
  {
    auto db = Database::open(file, Database::OpenMode::readWrite);
    ASSERT_TRUE(
        db->get()->execute("CREATE TRIGGER refuse BEFORE INSERT ON Fix WHEN NEW.latitude = 666 "
                           "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  }
  auto c = container->newBackgroundContext();
  std::vector<std::string> outcomes;
  for (const double latitude : {1.0, 666.0, 3.0}) {
    auto written = c->performInSavepoint([&] {
      addFix(*c, 1, latitude);
      addFix(*c, 2, latitude);
    });
    outcomes.push_back(written.ok() ? "ok" : written.error().description);
  }
  EXPECT_EQ(outcomes[0], "ok");
  EXPECT_NE(outcomes[1].find("disk says no"), std::string::npos);
  EXPECT_EQ(outcomes[2], "ok");
  // Nothing is visible before the one commit, then both good writes whole.
  EXPECT_EQ(container->viewContext()->count(FetchRequest("Fix")).value(), 0u);
  EXPECT_TRUE(c->hasChanges());
  EXPECT_TRUE(c->save().ok());
  FetchRequest all("Fix");
  all.sortDescriptors = {{"latitude", true}, {"track", true}};
  auto fixes = container->viewContext()->fetch(all);
  ASSERT_TRUE(fixes);
  std::vector<std::pair<std::int64_t, double>> stored;
  for (const auto& fix : *fixes) {
    stored.emplace_back(*fix->integer("track"), *fix->doubleValue("latitude"));
  }
  EXPECT_EQ(stored,
            (std::vector<std::pair<std::int64_t, double>>{{1, 1.0}, {2, 1.0}, {1, 3.0}, {2, 3.0}}));

  // Writes that change nothing leave nothing open: the next context writes at once.
  EXPECT_TRUE(c->performInSavepoint([] {}).ok());
  EXPECT_TRUE(c->save().ok());
  auto d = container->newBackgroundContext();
  addFix(*d, 3, 4.0);
  EXPECT_TRUE(d->save().ok());
}

// The write that begins the transaction runs without a savepoint of its own: its failure rolls
// the transaction back, which must undo that write alone and leave the later ones to commit. A
// later write of one row (the recorder's point after its header) runs without one too: SQLite
// undoes its failed statement alone. Either way what the write reported goes with it.
TEST_F(ContextTest, ARefusedWriteIsUndoneAloneWhereverItStandsInTheGroup) {
  {
    auto db = Database::open(file, Database::OpenMode::readWrite);
    ASSERT_TRUE(
        db->get()->execute("CREATE TRIGGER refuse BEFORE INSERT ON Fix WHEN NEW.latitude < 0 "
                           "BEGIN SELECT RAISE(ABORT, 'disk says no'); END"));
  }
  struct Row {
    const char* what;
    bool twoRows;                // each write adds a row before its own, else only its own
    std::vector<double> writes;  // a write per latitude, in order; a negative one is refused
    std::vector<double> stored;  // the writes committed, in order
  };
  const Row rows[] = {
      {"the first refused", true, {-1, 2, 3}, {2, 3}},
      {"the first two refused", true, {-1, -2, 3}, {3}},
      {"the last refused", true, {1, 2, -3}, {1, 2}},
      {"every one refused", true, {-1, -2}, {}},
      {"a lone write refused", true, {-1}, {}},
      {"one row: the middle one refused", false, {1, -2, 3}, {1, 3}},
      {"one row: the last one refused", false, {1, 2, -3}, {1, 2}},
      {"one row: all after the first refused", false, {1, -2, -3}, {1}},
      {"one row: the first refused", false, {-1, 2}, {2}},
  };
  std::int64_t track = 10;
  for (const auto& row : rows) {
    ++track;
    auto c = container->newBackgroundContext();
    std::size_t reported = 0;
    c->setSaveObserver(
        [&](const StoreChanges& changes) { reported = StoreChanges::objectsIn(changes.inserted); });
    for (const double latitude : row.writes) {
      auto written = c->performInSavepoint([&] {
        if (row.twoRows) addFix(*c, track, std::abs(latitude) + 100);  // before the refusal
        addFix(*c, track, latitude);
      });
      EXPECT_EQ(written.ok(), latitude >= 0) << row.what << " at " << latitude;
    }
    EXPECT_EQ(c->hasChanges(), !row.stored.empty()) << row.what;
    EXPECT_TRUE(c->save().ok()) << row.what;
    FetchRequest committed = fixesOf(track);
    committed.sortDescriptors = {{SortDescriptor::kObjectID, true}};
    const auto fixes = container->viewContext()->fetch(committed);
    ASSERT_TRUE(fixes) << row.what;
    std::vector<double> stored;
    for (const auto& fix : *fixes) stored.push_back(*fix->doubleValue("latitude"));
    std::vector<double> expected;
    for (const double latitude : row.stored) {
      if (row.twoRows) expected.push_back(latitude + 100);
      expected.push_back(latitude);
    }
    EXPECT_EQ(stored, expected) << row.what;
    EXPECT_EQ(reported, expected.size()) << row.what;
  }
}

// The header rewrite of a recording: one UPDATE, recorded as a changed object is.
TEST_F(ContextTest, UpdateFirstRewritesTheOldestMatchAndReportsIt) {
  auto c = container->newBackgroundContext();
  for (const double latitude : {1.0, 2.0, 3.0}) addFix(*c, 1, latitude);
  addFix(*c, 2, 9.0);
  ASSERT_TRUE(c->save().ok());
  std::vector<StoreChanges::Change> reported;
  c->setSaveObserver([&](const StoreChanges& changes) { reported = changes.updated; });

  struct Row {
    const char* what;
    std::int64_t track;
    bool matches;
  };
  const Row rows[] = {
      {"several match: the oldest changes", 1, true},
      {"none matches: nothing changes", 5, false},
  };
  for (const auto& row : rows) {
    reported.clear();
    auto updated = c->performInSavepoint([&] {
      auto answered = c->updateFirst(fixesOf(row.track),
                                     {{"latitude", Value::real(7.0)}, {"speed", Value::null()}});
      ASSERT_TRUE(answered) << row.what;
      EXPECT_EQ(answered.value(), row.matches) << row.what;
    });
    EXPECT_TRUE(updated.ok()) << row.what;
    EXPECT_EQ(c->hasChanges(), row.matches) << row.what;
    EXPECT_TRUE(c->save().ok()) << row.what;
    EXPECT_EQ(reported.size(), row.matches ? 1u : 0u) << row.what;
  }
  FetchRequest all("Fix");
  all.sortDescriptors = {{SortDescriptor::kObjectID, true}};
  const auto fixes = container->viewContext()->fetch(all);
  ASSERT_TRUE(fixes);
  std::vector<double> latitudes;
  for (const auto& fix : *fixes) latitudes.push_back(*fix->doubleValue("latitude"));
  EXPECT_EQ(latitudes, (std::vector<double>{7.0, 2.0, 3.0, 9.0}));

  // Other keys and another condition after the header's: each update sets its own keys alone.
  auto other = c->performInSavepoint([&] {
    EXPECT_TRUE(c->updateFirst(fixesOf(2), {{"speed", Value::real(5.0)}}).value());
  });
  EXPECT_TRUE(other.ok());
  EXPECT_TRUE(c->save().ok());
  const auto fix = container->viewContext()->fetch(fixesOf(2));
  ASSERT_TRUE(fix);
  ASSERT_EQ(fix->size(), 1u);
  EXPECT_EQ(fix->front()->doubleValue("latitude"), 9.0);
  EXPECT_EQ(fix->front()->doubleValue("speed"), 5.0);
  EXPECT_FALSE(c->updateFirst(fixesOf(1), {{"nope", Value::real(1.0)}}));  // no such attribute
  EXPECT_FALSE(c->updateFirst(fixesOf(1), {}));                            // nothing to set
}

// An update tries the row it changed last before looking again. Whatever wrote the table
// meanwhile (another context, this one, a write undone) must still decide the first match.
TEST_F(ContextTest, UpdateFirstFindsTheFirstMatchAgainAfterOtherWrites) {
  enum class Mover { anotherContext, thisContext, undoneWrite, refusedWrite };
  struct Row {
    const char* what;
    Mover mover;
    std::int64_t movedRow;      // 0-based, by objectID: the row moved after the first update...
    std::int64_t movedToTrack;  // ...to this track
    std::vector<double> latitudes;
  };
  const Row rows[] = {
      // Another context commits: the kept row no longer matches, an earlier row matches, or
      // the kept row is still the first match.
      {"kept row moved away", Mover::anotherContext, 1, 3, {0.0, 9.0, 7.0, 0.0}},
      {"earlier row matches", Mover::anotherContext, 0, 1, {7.0, 9.0, 0.0, 0.0}},
      {"later row moved", Mover::anotherContext, 3, 4, {0.0, 7.0, 0.0, 0.0}},
      // This context's own change, written by the next update.
      {"earlier row matches here", Mover::thisContext, 0, 1, {7.0, 9.0, 0.0, 0.0}},
      // Each moves the kept row away and updates the next match, then is undone.
      {"a rolled back write", Mover::undoneWrite, 1, 3, {0.0, 7.0, 0.0, 0.0}},
      {"a refused write", Mover::refusedWrite, 1, 3, {0.0, 7.0, 0.0, 0.0}},
  };
  for (const auto& row : rows) {
    TemporaryFolder own;
    auto store = store_test::openContainer(own.file("s.sqlite"), store_test::versioned());
    auto c = store->newBackgroundContext();
    addFix(*c, 2, 0.0);
    for (int i = 0; i < 3; ++i) addFix(*c, 1, 0.0);
    ASSERT_TRUE(c->save().ok()) << row.what;
    std::vector<StoreChanges::Change> reported;
    c->setSaveObserver([&](const StoreChanges& changes) { reported = changes.updated; });
    auto update = [&](double latitude) {
      EXPECT_TRUE(c->updateFirst(fixesOf(1), {{"latitude", Value::real(latitude)}})) << row.what;
    };
    auto rewrite = [&](double latitude) {
      EXPECT_TRUE(c->performInSavepoint([&] { update(latitude); }).ok()) << row.what;
      EXPECT_TRUE(c->save().ok()) << row.what;
    };
    rewrite(9.0);  // the first fix of track 1: objectID 2

    FetchRequest all("Fix");
    all.sortDescriptors = {{SortDescriptor::kObjectID, true}};
    auto mover = row.mover == Mover::anotherContext ? store->newBackgroundContext() : c;
    auto before = mover->fetch(all);
    ASSERT_TRUE(before) << row.what;
    auto move = [&] { before->at(row.movedRow)->setInteger("track", row.movedToTrack); };
    switch (row.mover) {
      case Mover::anotherContext:
        move();
        ASSERT_TRUE(mover->save().ok()) << row.what;
        break;
      case Mover::thisContext:
        move();
        break;
      case Mover::undoneWrite:
        EXPECT_TRUE(c->performInSavepoint([&] {
                       move();
                       update(5.0);
                     }).ok())
            << row.what;
        c->rollback();
        break;
      case Mover::refusedWrite:
        EXPECT_TRUE(c->performInSavepoint([&] { addFix(*c, 9, 0.0); }).ok()) << row.what;
        EXPECT_FALSE(c->performInSavepoint([&] {
                        move();
                        update(5.0);
                        c->refuseWrite(StoreError{StoreError::Code::conflict, 0, "no", {}});
                      }).ok())
            << row.what;
        ASSERT_TRUE(c->save().ok()) << row.what;  // the fix of track 9 alone
        break;
    }

    rewrite(8.0);
    rewrite(7.0);
    auto after = store->viewContext()->fetch(all);
    ASSERT_TRUE(after) << row.what;
    std::vector<double> latitudes;
    for (const auto& fix : *after) {
      if (fix->integer("track") != 9) latitudes.push_back(*fix->doubleValue("latitude"));
    }
    EXPECT_EQ(latitudes, row.latitudes) << row.what;
    // The change record names the row the last update changed.
    const std::size_t changed =
        std::find(row.latitudes.begin(), row.latitudes.end(), 7.0) - row.latitudes.begin();
    ASSERT_EQ(reported.size(), 1u) << row.what;
    EXPECT_EQ(reported.front().entityName, "Fix") << row.what;
    EXPECT_EQ(reported.front().objectID, *after->at(changed)->objectID()) << row.what;
  }
}

// The SQL of a condition is kept by its shape: values that compile to other SQL (an absent
// value, another number of values) must not reuse it.
TEST_F(ContextTest, UpdateFirstConditionsOfOtherShapesMatchTheirOwnRows) {
  auto c = container->newBackgroundContext();
  addFix(*c, 1, 0.0);
  addFix(*c, 2, 0.0, 5.0);
  addFix(*c, 3, 0.0);
  ASSERT_TRUE(c->save().ok());
  auto bySpeed = [](std::optional<double> speed) {
    FetchRequest r("Fix");
    r.predicate = Predicate::equal("speed", speed ? Value::real(*speed) : Value::null());
    return r;
  };
  auto ofTracks = [](std::vector<Value> tracks) {
    FetchRequest r("Fix");
    r.predicate = Predicate::in("track", std::move(tracks));
    return r;
  };
  struct Row {
    const char* what;
    FetchRequest request;
    bool matches;
  };
  const Row rows[] = {
      {"speed 5", bySpeed(5.0), true},                // track 2
      {"absent speed", bySpeed(std::nullopt), true},  // track 1, not the speed-5 row
      {"speed 6", bySpeed(6.0), false},
      {"tracks 3", ofTracks({Value::integer(3)}), true},
      {"tracks 4, 3", ofTracks({Value::integer(4), Value::integer(3)}), true},
      {"no tracks", ofTracks({}), false},
      {"every fix", FetchRequest("Fix"), true},  // track 1, the oldest
  };
  double latitude = 0;
  std::vector<double> expected = {0.0, 0.0, 0.0};
  for (const auto& row : rows) {
    latitude += 1;
    auto written = c->performInSavepoint([&] {
      auto answered = c->updateFirst(row.request, {{"latitude", Value::real(latitude)}});
      ASSERT_TRUE(answered) << row.what;
      EXPECT_EQ(answered.value(), row.matches) << row.what;
    });
    EXPECT_TRUE(written.ok()) << row.what;
    EXPECT_TRUE(c->save().ok()) << row.what;
    if (row.matches) {
      const auto first = c->fetch(row.request);
      ASSERT_TRUE(first) << row.what;
      const std::int64_t track = *first->front()->integer("track");
      expected[static_cast<std::size_t>(track - 1)] = latitude;
    }
    FetchRequest all("Fix");
    all.sortDescriptors = {{SortDescriptor::kObjectID, true}};
    const auto fixes = container->viewContext()->fetch(all);
    ASSERT_TRUE(fixes) << row.what;
    std::vector<double> latitudes;
    for (const auto& fix : *fixes) latitudes.push_back(*fix->doubleValue("latitude"));
    EXPECT_EQ(latitudes, expected) << row.what;
  }
  EXPECT_EQ(expected, (std::vector<double>{7.0, 1.0, 5.0}));
}

TEST_F(ContextTest, FailedFetchIsAnErrorNotAnEmptyList) {
  {
    auto db = Database::open(file, Database::OpenMode::readWrite);
    ASSERT_TRUE(db->get()->execute("DROP TABLE Fix"));
  }
  auto fetched = container->viewContext()->fetch(fixesOf(1));
  ASSERT_FALSE(fetched);
  EXPECT_NE(fetched.error().description.find("Fix"), std::string::npos);
  EXPECT_FALSE(container->viewContext()->fetchFirst(fixesOf(1)));  // not "none found"
  FetchRequest badSort("Track");
  badSort.sortDescriptors = {{"nope", true}};
  EXPECT_FALSE(container->viewContext()->fetch(badSort));
}

TEST_F(ContextTest, ViewContextSeesWritesCommittedOnOtherThreads) {
  auto view = container->viewContext();
  EXPECT_EQ(view->count(fixesOf(3)).value(), 0u);
  std::thread writer([&] {
    for (int i = 0; i < 20; ++i) {
      auto c = container->newBackgroundContext();
      c->performAndWait([&] {
        addFix(*c, 3, static_cast<double>(i));
        EXPECT_TRUE(c->save().ok());
      });
    }
  });
  writer.join();
  EXPECT_EQ(view->count(fixesOf(3)).value(), 20u);
}

TEST_F(ContextTest, ReopenAfterDroppingEverythingKeepsCommittedWritesOnly) {
  // What a crash leaves: committed writes, an uncommitted one in flight, nothing closed cleanly.
  auto committed = container->newBackgroundContext();
  for (int i = 0; i < 50; ++i) addFix(*committed, 4, static_cast<double>(i));
  ASSERT_TRUE(committed->save().ok());
  auto inFlight = container->newBackgroundContext();
  addFix(*inFlight, 4, 1000.0);
  ASSERT_TRUE(inFlight->count(fixesOf(4)));  // written into its open transaction
  // Copy the files as they are on disk now (database, WAL, the record of the log's file), as a
  // crash would leave them.
  TemporaryFolder crashed;
  for (const auto& from :
       {std::filesystem::path(file.string()), std::filesystem::path(file.string() + "-wal"),
        write_ahead_log_owner::recordPath(file)}) {
    if (std::filesystem::exists(from)) {
      std::filesystem::copy_file(from, crashed.path() / from.filename());
    }
  }
  inFlight.reset();
  committed.reset();
  container.reset();
  auto reopened = store_test::openContainer(crashed.file("s.sqlite"), store_test::versioned());
  FetchRequest r = fixesOf(4);
  r.sortDescriptors = {{"latitude", true}};
  auto fixes = reopened->viewContext()->fetch(r);
  ASSERT_TRUE(fixes);
  ASSERT_EQ(fixes->size(), 50u);
  EXPECT_EQ(fixes->back()->doubleValue("latitude"), 49.0);
}

TEST(CrashTest, WriterKilledMidWriteLeavesEveryCommitAndNothingElse) {
  TemporaryFolder folder;
  auto file = folder.file("crash.sqlite");
  store_test::openContainer(file, store_test::versioned());  // create it before forking
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The writer: 40 committed writes, then one half done, then it dies without cleaning up.
    auto container = store_test::openContainer(file, store_test::versioned());
    for (int i = 0; i < 40; ++i) {
      auto c = container->newBackgroundContext();
      addFix(*c, 9, static_cast<double>(i));
      if (!c->save().ok()) _exit(2);
    }
    auto inFlight = container->newBackgroundContext();
    for (int i = 0; i < 500; ++i) addFix(*inFlight, 9, 1000.0 + i);
    if (!inFlight->count(fixesOf(9))) _exit(3);  // written into its open transaction
    _exit(0);  // no destructor runs: nothing is rolled back or closed
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0);
  std::optional<StoreError> error;
  auto reopened = store_test::openContainer(file, store_test::versioned(), "Default", &error);
  ASSERT_FALSE(error);
  FetchRequest r = fixesOf(9);
  r.sortDescriptors = {{"latitude", false}};
  auto fixes = reopened->viewContext()->fetch(r);
  ASSERT_TRUE(fixes);
  EXPECT_EQ(fixes->size(), 40u);
  EXPECT_EQ(fixes->front()->doubleValue("latitude"), 39.0);
}

TEST_F(ContextTest, UnknownEntityIsAnErrorForReads) {
  EXPECT_FALSE(container->viewContext()->fetch(FetchRequest("Nope")));
}

TEST(ContextDeathTest, InsertOfUnknownEntityStops) {
  TemporaryFolder folder;
  auto container = store_test::openContainer(folder.file("s.sqlite"), store_test::versioned());
  auto c = container->newBackgroundContext();
  EXPECT_DEATH(c->insertNewObject("Nope"), "no entity Nope");
}

TEST(ContextDeathTest, WrongKindOrRangeStops) {
  TemporaryFolder folder;
  auto container = store_test::openContainer(folder.file("s.sqlite"), store_test::versioned());
  auto c = container->newBackgroundContext();
  auto fix = c->insertNewObject("Fix");
  EXPECT_DEATH(fix->setInteger("kind", std::int64_t{40000}), "out of range");
  EXPECT_DEATH(fix->setDouble("track", 1.0), "wrong kind");
  EXPECT_DEATH(fix->setOptionalDouble("latitude", std::nullopt), "required");
}

}  // namespace
}  // namespace platform
