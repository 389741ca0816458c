#include <gtest/gtest.h>

#include <tuple>

#include "platform/store/persistent_history.hpp"
#include "tests/platform/store/store_test_support.hpp"

namespace platform {
namespace {

/// Something plugged in as a mirror that only counts what it is told.
struct CountingMirror : StoreMirroring {
  int loads = 0;
  int saves = 0;
  void storeDidLoad(const PersistentStoreDescription&,
                    const std::shared_ptr<PersistentStoreCoordinator>&) override {
    ++loads;
  }
  void contextDidSave(const StoreChanges&) override { ++saves; }
};

/// "Local" and a history-tracking "Cloud" store, in a mirrored container or a plain one.
std::unique_ptr<PersistentContainer> open(const store_test::TemporaryFolder& folder,
                                          std::shared_ptr<StoreMirroring> mirroring) {
  std::unique_ptr<PersistentContainer> container;
  if (mirroring) {
    auto mirrored = std::make_unique<MirroredPersistentContainer>("Test", store_test::onlyV2());
    mirrored->setMirroring(mirroring);
    container = std::move(mirrored);
  } else {
    container = std::make_unique<PersistentContainer>("Test", store_test::onlyV2());
  }
  container->setPersistentStoreDescriptions(store_test::localAndCloud(folder));
  container->loadPersistentStores([](const auto&, auto error) { ASSERT_TRUE(error.ok()); });
  return container;
}

std::vector<HistoryTransaction> history(const store_test::TemporaryFolder& folder,
                                        std::int64_t after = 0) {
  auto db = Database::open(folder.file("cloud.sqlite"), Database::OpenMode::readWrite);
  auto found = persistent_history::transactionsAfter(*db.value(), after);
  EXPECT_TRUE(found);
  return found ? found.value() : std::vector<HistoryTransaction>{};
}

TEST(PersistentHistoryTest, EachSaveRecordsItsChangesOfTrackedEntitiesOnly) {
  store_test::TemporaryFolder folder;
  auto mirror = std::make_shared<CountingMirror>();
  auto container = open(folder, mirror);
  EXPECT_EQ(mirror->loads, 1);  // only the store with cloud options is handed to the mirror

  auto context = container->newBackgroundContext();
  auto track = context->insertNewObject("Track");
  context->insertNewObject("Draft");  // "Local" tracks no history
  ASSERT_TRUE(context->save().ok());
  track->setValue("name", Value::text("renamed"));
  ASSERT_TRUE(context->save().ok());
  context->deleteObject(track);
  ASSERT_TRUE(context->save().ok());
  EXPECT_EQ(mirror->saves, 3);

  auto all = history(folder);
  ASSERT_EQ(all.size(), 3u);
  const HistoryChange::Kind kinds[] = {HistoryChange::Kind::insert, HistoryChange::Kind::update,
                                       HistoryChange::Kind::deletion};
  for (std::size_t i = 0; i < all.size(); ++i) {
    ASSERT_EQ(all[i].changes.size(), 1u) << i;
    EXPECT_EQ(all[i].changes[0].entityName, "Track") << i;
    EXPECT_EQ(all[i].changes[0].kind, kinds[i]) << i;
    if (i) {
      EXPECT_GT(all[i].token, all[i - 1].token) << i;
    }
  }
  EXPECT_EQ(history(folder, all[1].token).size(), 1u);

  // A pruned history keeps what comes after; tokens are never handed out again.
  auto db = Database::open(folder.file("cloud.sqlite"), Database::OpenMode::readWrite);
  ASSERT_TRUE(persistent_history::prune(*db.value(), all[2].token).ok());
  EXPECT_TRUE(history(folder).empty());
  context->insertNewObject("Fix");
  ASSERT_TRUE(context->save().ok());
  auto later = history(folder);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_GT(later[0].token, all[2].token);
}

// A save of many rows keeps them as a few runs of objectIDs; its history still names each row.
TEST(PersistentHistoryTest, ASaveOfManyRowsRecordsARowOfHistoryForEach) {
  store_test::TemporaryFolder folder;
  auto container = open(folder, std::make_shared<CountingMirror>());
  auto context = container->newBackgroundContext();
  std::vector<std::int64_t> reported;
  context->setSaveObserver([&](const StoreChanges& changes) {
    for (const auto& run : changes.inserted) {
      for (std::int64_t id = run.objectID; id < run.objectID + run.count; ++id) {
        reported.push_back(id);
      }
    }
  });
  constexpr int kTracks = 5;
  for (int i = 0; i < kTracks; ++i) context->insertNewObject("Track");
  context->insertNewObject("Draft");  // in the untracked store, between the runs
  context->insertNewObject("Track");
  ASSERT_TRUE(context->writePendingChanges().ok());
  context->insertNewObject("Track");
  ASSERT_TRUE(context->save().ok());
  auto all = history(folder);
  ASSERT_EQ(all.size(), 1u);
  std::vector<std::int64_t> recorded;
  for (const auto& change : all[0].changes) {
    EXPECT_EQ(change.entityName, "Track");
    recorded.push_back(change.objectID);
  }
  EXPECT_EQ(recorded, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(reported.size(), recorded.size() + 1);  // the draft is reported, not recorded
}

TEST(PersistentHistoryTest, PagesOfChangesOfAnySizeReadTheHistoryOnceInOrder) {
  // Three saves of 4, 1 and 3 changes, and a fourth after the reader's end: read a page at a
  // time, at every page size, the changes are those of a whole read up to that end, each once, in
  // order, with their transactions' tokens and times, and no page holds more than its size.
  store_test::TemporaryFolder folder;
  auto container = open(folder, std::make_shared<CountingMirror>());
  auto context = container->newBackgroundContext();
  for (int n : {4, 1, 3}) {
    for (int i = 0; i < n; ++i) context->insertNewObject("Track");
    ASSERT_TRUE(context->save().ok());
  }
  const auto whole = history(folder);
  ASSERT_EQ(whole.size(), 3u);
  const std::int64_t upTo = whole.back().token;
  context->insertNewObject("Track");  // after the end the reader took
  ASSERT_TRUE(context->save().ok());
  const auto flat = [](const std::vector<HistoryTransaction>& transactions) {
    std::vector<std::tuple<std::int64_t, double, std::int64_t>> changes;
    for (const auto& t : transactions) {
      for (const auto& c : t.changes) {
        changes.emplace_back(t.token, t.timestamp.sinceReferenceDate, c.objectID);
      }
    }
    return changes;
  };
  auto db = Database::open(folder.file("cloud.sqlite"), Database::OpenMode::readWrite);
  auto last = persistent_history::lastToken(*db.value());
  ASSERT_TRUE(last);
  EXPECT_EQ(last.value(), upTo + 1);
  for (std::int64_t size = 1; size <= 9; ++size) {
    SCOPED_TRACE("pages of " + std::to_string(size));
    persistent_history::HistoryPosition at{0, 0};
    std::vector<HistoryTransaction> read;
    for (int pages = 0; pages < 20; ++pages) {
      auto page = persistent_history::changesAfter(*db.value(), at, upTo, size);
      ASSERT_TRUE(page);
      if (page->empty()) break;
      EXPECT_LE(flat(page.value()).size(), static_cast<std::size_t>(size));
      read.insert(read.end(), page->begin(), page->end());
    }
    EXPECT_EQ(flat(read), flat(whole));
  }
}

TEST(PersistentHistoryTest, ChangesAndTheirHistoryCommitTogetherOrNotAtAll) {
  store_test::TemporaryFolder folder;
  auto count = [&](const char* sql) {
    auto db = Database::open(folder.file("cloud.sqlite"), Database::OpenMode::readOnly);
    return *db.value()->queryValue(sql)->integerValue();
  };
  {
    auto container = open(folder, std::make_shared<CountingMirror>());
    // History that cannot be written fails the save, and the change goes with it.
    auto db = Database::open(folder.file("cloud.sqlite"), Database::OpenMode::readWrite);
    ASSERT_TRUE(db.value()->execute("DROP TABLE \"_HistoryChange\""));
    auto context = container->newBackgroundContext();
    context->insertNewObject("Track");
    EXPECT_FALSE(context->save().ok());
  }
  EXPECT_EQ(count("SELECT count(*) FROM \"Track\""), 0);
  EXPECT_EQ(count("SELECT count(*) FROM \"_HistoryTransaction\""), 0);
  {
    // Without a mirror the history is kept too, for the mirror that comes back.
    auto plain = open(folder, nullptr);
    auto context = plain->newBackgroundContext();
    context->insertNewObject("Track");
    ASSERT_TRUE(context->save().ok());
  }
  EXPECT_EQ(count("SELECT count(*) FROM \"Track\""), 1);
  EXPECT_EQ(count("SELECT count(*) FROM \"_HistoryChange\""), 1);
}

TEST(PersistentHistoryTest, AWriteRolledBackInAGroupLeavesNoHistory) {
  store_test::TemporaryFolder folder;
  auto container = open(folder, std::make_shared<CountingMirror>());
  {
    auto db = Database::open(folder.file("cloud.sqlite"), Database::OpenMode::readWrite);
    ASSERT_TRUE(db.value()->execute(
        "CREATE TRIGGER refuse BEFORE INSERT ON \"Track\" WHEN NEW.\"name\" = 'refused' "
        "BEGIN SELECT RAISE(ABORT, 'no room'); END"));
  }
  auto context = container->newBackgroundContext();
  std::vector<bool> written;
  for (const char* name : {"first", "refused", "last"}) {
    written.push_back(context
                          ->performInSavepoint([&] {
                            context->insertNewObject("Track")->setValue("name", Value::text(name));
                          })
                          .ok());
  }
  EXPECT_EQ(written, (std::vector<bool>{true, false, true}));
  ASSERT_TRUE(context->save().ok());
  // One transaction naming the two rows that are there, not the one rolled back.
  auto all = history(folder);
  ASSERT_EQ(all.size(), 1u);
  auto db = Database::open(folder.file("cloud.sqlite"), Database::OpenMode::readOnly);
  std::vector<std::int64_t> stored;
  for (const auto& change : all[0].changes) {
    EXPECT_EQ(change.kind, HistoryChange::Kind::insert);
    stored.push_back(change.objectID);
  }
  EXPECT_EQ(*db.value()->queryValue("SELECT count(*) FROM \"Track\"")->integerValue(), 2);
  EXPECT_EQ(stored.size(), 2u);
  for (const auto id : stored) {
    EXPECT_EQ(*db.value()
                   ->queryValue("SELECT count(*) FROM \"Track\" WHERE \"objectID\" = " +
                                std::to_string(id))
                   ->integerValue(),
              1);
  }
}

}  // namespace
}  // namespace platform
