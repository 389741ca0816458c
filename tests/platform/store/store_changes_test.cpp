// What a save wrote is kept as runs of consecutive objectIDs: objects are added to the run they
// continue, and a rolled-back write's objects are taken back, from its own runs and from the run
// it continued.

#include "platform/store/store_changes.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Change = StoreChanges::Change;

TEST(StoreChangesTest, ObjectsGoOntoTheRunTheyContinue) {
  struct Row {
    const char* what;
    std::vector<std::pair<const char*, std::int64_t>> added;
    std::vector<Change> runs;
  };
  const Row rows[] = {
      {"consecutive objects: one run", {{"Fix", 4}, {"Fix", 5}, {"Fix", 6}}, {{"Fix", 4, 3}}},
      {"a gap starts a run", {{"Fix", 4}, {"Fix", 6}}, {{"Fix", 4, 1}, {"Fix", 6, 1}}},
      {"another entity starts a run", {{"Fix", 4}, {"Track", 5}}, {{"Fix", 4, 1}, {"Track", 5, 1}}},
      {"an object added twice is listed twice", {{"Fix", 4}, {"Fix", 4}}, {{"Fix", 4}, {"Fix", 4}}},
      {"going back starts a run", {{"Fix", 5}, {"Fix", 4}}, {{"Fix", 5}, {"Fix", 4}}},
  };
  for (const auto& row : rows) {
    StoreChanges changes;
    for (const auto& [entity, objectID] : row.added) {
      StoreChanges::add(changes.inserted, entity, objectID);
    }
    EXPECT_EQ(changes.inserted, row.runs) << row.what;
    EXPECT_EQ(StoreChanges::objectsIn(changes.inserted), row.added.size()) << row.what;
  }
}

TEST(StoreChangesTest, TruncateTakesBackWhatWasAddedSince) {
  StoreChanges changes;
  StoreChanges::add(changes.inserted, "Fix", 1);
  StoreChanges::add(changes.inserted, "Fix", 2);
  StoreChanges::add(changes.deleted, "Track", 9);
  const StoreChanges::Extent before = changes.extent();
  // What follows continues the runs that stand, and starts new ones.
  StoreChanges::add(changes.inserted, "Fix", 3);
  StoreChanges::add(changes.inserted, "Track", 10);
  StoreChanges::add(changes.updated, "Track", 9);
  StoreChanges::add(changes.deleted, "Track", 10);
  changes.truncate(before);
  EXPECT_EQ(changes.inserted, (std::vector<Change>{{"Fix", 1, 2}}));
  EXPECT_TRUE(changes.updated.empty());
  EXPECT_EQ(changes.deleted, (std::vector<Change>{{"Track", 9, 1}}));
}

}  // namespace
}  // namespace platform
