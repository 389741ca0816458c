/*
 * Writes a store with the version-1 model, opens the same file again with a model that knows
 * versions 1 and 2, and checks what ends up on disk. Two policies do what a plain entity mapping
 * can't: one works out a new attribute, the other replaces an entity that version 2 no longer has.
 * Each test starts from its own temporary file, and the steps share state only through that file.
 * Results are read back three ways: through a container, through the store's metadata and through
 * the sqlite3 command-line tool.
 */
#include <gtest/gtest.h>

#include "store_test_support.hpp"

namespace platform {
namespace {

using store_test::TemporaryFolder;

/// Writes a version-1 store: two tracks, three fixes of track 1, one session naming track 1.
void writeVersion1Store(const std::filesystem::path& file) {
  // The container is local, so it is gone before the calling test opens the same file with another
  // model.
  auto container = store_test::openContainer(file, store_test::onlyV1());
  auto c = container->newBackgroundContext();
  // Track 2 gets no fixes, so the later counts cover both a filled track (3) and an empty one (0).
  for (std::int64_t id : {1, 2}) {
    auto t = c->insertNewObject("Track");
    t->setInteger("identifier", id);
    t->setString("name", "track " + std::to_string(id));
  }
  for (double lat : {1.0, 2.0, 3.0}) {
    auto f = c->insertNewObject("Fix");
    f->setInteger("track", std::int64_t{1});
    f->setDouble("latitude", lat);
  }
  // ASSERT_TRUE leaves only this helper, which therefore returns void; the calling test goes on
  // after a failed save.
  ASSERT_TRUE(c->save().ok());
}

/// Fills Track.count from the fixes already carried over (the Fix mapping runs first).
class CountPolicy : public EntityMigrationPolicy {
 public:
  bool createDestinationInstances(const std::shared_ptr<ManagedObject>& source,
                                  const EntityMapping& mapping,
                                  MigrationManager& manager) override {
    FetchRequest fixes("Fix");
    fixes.predicate = Predicate::equal("track", source->value("identifier"));
    // Counts in the destination, not the source: for track 1 this finds the three fixes already
    // carried over, for track 2 none.
    auto n = manager.destinationContext().count(fixes);
    auto track = manager.destinationContext().insertNewObject("Track");
    track->setValue("identifier", source->value("identifier"));
    track->setValue("name", source->value("name"));
    track->setInteger("count", static_cast<std::int64_t>(n ? n.value() : 0));
    return true;
  }
};

/// Inserts a Session into the source in begin(), then turns each session into a Draft.
class SessionPolicy : public EntityMigrationPolicy {
 public:
  explicit SessionPolicy(bool fail = false) : fail_(fail) {}
  bool begin(const EntityMapping&, MigrationManager& manager) override {
    // The expected Draft stems from this object, so begin() has to run before the source's
    // sessions are read.
    manager.sourceContext().insertNewObject("Session")->setInteger("identifier", std::int64_t{1});
    return true;
  }
  bool createDestinationInstances(const std::shared_ptr<ManagedObject>& source,
                                  const EntityMapping&, MigrationManager& manager) override {
    manager.destinationContext().insertNewObject("Draft")->setValue("identifier",
                                                                    source->value("identifier"));
    // With fail_ set, the Draft is already inserted when false is returned, so the migration
    // breaks off with work half done.
    return !fail_;
  }

 private:
  bool fail_;
};

// The order matters: Fix stands before Track because CountPolicy counts fixes in the destination.
// Fix has no policy and is carried over as it is. Session has no destination entity, so its policy
// inserts the Draft objects itself.
std::vector<MappingModel> mappings(bool failing) {
  return {MappingModel{1,
                       2,
                       {{"Fix", "Fix", nullptr},
                        {"Track", "Track", std::make_shared<CountPolicy>()},
                        {"Session", std::nullopt, std::make_shared<SessionPolicy>(failing)}}}};
}

TEST(MigrationTest, OlderStoreIsCarriedForwardInOneStep) {
  TemporaryFolder folder;
  auto file = folder.file("s.sqlite");
  writeVersion1Store(file);
  auto model = store_test::versioned(mappings(false));
  EXPECT_EQ(model->oldestReadableVersion(), 1);
  auto metadata = PersistentStoreCoordinator::metadataForPersistentStore(file);
  ASSERT_TRUE(metadata);
  EXPECT_FALSE(model->current()->isCompatible(*metadata));  // a migration is needed

  std::optional<StoreError> error;
  auto container = store_test::openContainer(file, model, "Default", &error);
  ASSERT_FALSE(error) << error->description;
  auto view = container->viewContext();
  FetchRequest tracks("Track");
  // Sorted by identifier, index 0 is track 1 and index 1 is track 2; the checks below rely on
  // that.
  tracks.sortDescriptors = {{"identifier", true}};
  auto t = view->fetch(tracks);
  ASSERT_EQ(t->size(), 2u);
  EXPECT_EQ(t->at(0)->integer("count"), 3);
  EXPECT_EQ(t->at(1)->integer("count"), 0);
  EXPECT_EQ(t->at(1)->string("name"), "track 2");
  EXPECT_EQ(view->count(FetchRequest("Fix")).value(), 3u);
  auto drafts = view->fetch(FetchRequest("Draft"));
  ASSERT_EQ(drafts->size(), 1u);
  EXPECT_EQ(drafts->front()->integer("identifier"), 1);
  EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(file)->schemaVersion, 2);
  // The exact list also proves that the Session table is gone and that no helper table stays
  // behind. `_Metadata` comes last because an underscore sorts after capital letters.
  EXPECT_EQ(store_test::sqlite3Cli(
                file, "SELECT name FROM sqlite_schema WHERE type='table' ORDER BY name"),
            "Draft\nFix\nTrack\n_Metadata\n");
}

TEST(MigrationTest, FailedMigrationLeavesTheStoreAsItWas) {
  TemporaryFolder folder;
  auto file = folder.file("s.sqlite");
  writeVersion1Store(file);
  // Compares the store as SQL text, schema and rows together, so only a change of content counts,
  // not one of page layout.
  std::string before = store_test::sqlite3Cli(file, ".dump");
  std::optional<StoreError> error;
  store_test::openContainer(file, store_test::versioned(mappings(true)), "Default", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, StoreError::Code::migrationFailed);
  EXPECT_EQ(store_test::sqlite3Cli(file, ".dump"), before);
  EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(file)->schemaVersion, 1);
}

TEST(MigrationTest, NoMappingOrMigrationOffRefusesTheStore) {
  TemporaryFolder folder;
  auto file = folder.file("s.sqlite");
  writeVersion1Store(file);
  std::optional<StoreError> error;
  // The model knows version 1 here but has no mapping from it to version 2.
  store_test::openContainer(file, store_test::versioned(), "Default", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, StoreError::Code::unmigratableVersion);

  // Built by hand because openContainer doesn't set shouldMigrateStoreAutomatically. The mapping
  // from 1 to 2 is present this time; only the switch is off.
  PersistentContainer container("Test", store_test::versioned(mappings(false)));
  PersistentStoreDescription d(file);
  d.shouldMigrateStoreAutomatically = false;
  container.setPersistentStoreDescriptions({d});
  container.loadPersistentStores([&](const auto&, auto loaded) {
    if (!loaded.ok()) error = loaded.error();
  });
  ASSERT_TRUE(error);
  EXPECT_EQ(PersistentStoreCoordinator::metadataForPersistentStore(file)->schemaVersion, 1);
}

}  // namespace
}  // namespace platform
