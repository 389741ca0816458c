// A write-ahead log left beside a store's path is folded in at the next load only into the file
// it was written for, judged by what the file at the path holds. Each row leaves the files as a
// run that was killed leaves them, then does what a user or another program may do before the
// next load (copy or move the folder, copy a backup over the file, ...): a log whose file is at
// the path gives back every committed track; any other goes into a rescue folder, beside the file
// it was written for where that is kept, and the file at the path keeps every byte it had.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/database.hpp"
#include "platform/store/store_checkpointer.hpp"
#include "platform/store/store_rescue.hpp"
#include "platform/store/write_ahead_log_owner.hpp"
#include "store_test_support.hpp"
#include "tests/support/folder_copies.hpp"
#include "tests/support/no_hard_links.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using store_test::TemporaryFolder;
using write_ahead_log_owner::LeftLog;

constexpr const char* kAllTracks = "1\n2\n3\n4\n5\n6\n";

/// Adds the tracks `first`..`last` in one save.
void addTracks(PersistentContainer& container, int first, int last) {
  auto context = container.newBackgroundContext();
  for (int id = first; id <= last; ++id) {
    context->insertNewObject("Track")->setInteger("identifier", std::int64_t{id});
  }
  ASSERT_TRUE(context->save().ok());
}

/// Commits a track long enough to make a checkpoint due, and removes it again: the file then
/// holds everything before, under a new token.
void checkpointByALongCommit(PersistentContainer& container) {
  auto context = container.newBackgroundContext();
  auto filler = context->insertNewObject("Track");
  filler->setInteger("identifier", std::int64_t{50});
  filler->setString("name", std::string(StoreCheckpointer::kDuePages * 4096 + 4096, 'x'));
  ASSERT_TRUE(context->save().ok());
  context->deleteObject(filler);
  ASSERT_TRUE(context->save().ok());
}

fs::path backupOf(const fs::path& store) {
  return store.parent_path().parent_path() / "backup.sqlite";
}

/// A run that stores tracks 1-3, a copy of the file is taken as a backup, a checkpoint carries
/// the tracks into the file under a new token, tracks 4-6 go into the log only, and the run is
/// killed: the log is left beside the path. In a child process, which ends without closing
/// anything.
void leaveAKilledRun(const fs::path& store) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto container = store_test::openContainer(store, store_test::versioned());
    addTracks(*container, 1, 3);
    fs::copy_file(store, backupOf(store));
    checkpointByALongCommit(*container);
    addTracks(*container, 4, 6);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed run did not store";
  ASSERT_TRUE(fs::exists(store.string() + "-wal"));
}

/// A whole store of the same model with other tracks, as another install's is.
void makeOtherStore(const fs::path& file) {
  auto container = store_test::openContainer(file, store_test::versioned());
  addTracks(*container, 100, 101);
}

std::optional<std::string> bytesAt(const fs::path& path) {
  std::error_code missing;
  if (!fs::is_regular_file(fs::symlink_status(path, missing))) return std::nullopt;
  return store_test::readBytes(path);
}

/// The folder of `store` copied by `command` beside it: the store in the copy.
fs::path copiedWith(const std::string& command, const fs::path& store) {
  const fs::path copy = store.parent_path().parent_path() / "copied";
  EXPECT_TRUE(korvane::testing_support::copyFolder(command, store.parent_path(), copy));
  return copy / store.filename();
}

/// What the rescue folder holds after the next load.
enum class Rescue {
  none,                // no rescue folder: the log was folded in
  logAlone,            // the file it was written for is gone (its bytes were overwritten)
  logWithItsFile,      // beside the file it was written for, kept by the owner link
  logWithACopy,        // beside a copy of the file at the path, which may be its file
  emptyFileAndItsLog,  // the empty file found at the path, with the log left beside it
};

struct AfterTheRun {
  const char* name;
  /// Changes the folder of `store`; the path the next load opens.
  std::function<fs::path(const fs::path& store, const fs::path& other)> apply;
  LeftLog verdict;  // what the next load finds
  bool loads;       // the next load succeeds
  Rescue rescue;
  bool withoutHardLinks = false;  // both runs on a file system that makes none
};

void PrintTo(const AfterTheRun& row, std::ostream* out) {
  *out << row.name;
}

const AfterTheRun kRows[] = {
    // The crash the log is for: the next load brings back every committed track.
    {"nothing else happened", [](const auto& store, const auto&) { return store; },
     LeftLog::belongs, true, Rescue::none},
    // A build that kept no record, made no link and wrote no token: its log is folded as before.
    {"an older build's leftovers",
     [](const auto& store, const auto&) {
       store_test::leaveAsAnOlderBuildDid(store);
       return store;
     },
     LeftLog::belongs, true, Rescue::none},
    // Copies keep the files' bytes, not their inodes; `cp -r` turns the owner link into a copy.
    {"the folder copied with cp -a",
     [](const auto& store, const auto&) { return copiedWith("cp -a", store); }, LeftLog::belongs,
     true, Rescue::none},
    {"the folder copied with cp -r",
     [](const auto& store, const auto&) { return copiedWith("cp -r", store); }, LeftLog::belongs,
     true, Rescue::none},
    {"the folder moved", [](const auto& store, const auto&) { return copiedWith("mv", store); },
     LeftLog::belongs, true, Rescue::none},
    {"a file system without hard links", [](const auto& store, const auto&) { return store; },
     LeftLog::belongs, true, Rescue::none, true},
    // The same bytes under another file: still the file the log was written for.
    {"file replaced by a copy of itself",
     [](const auto& store, const auto&) {
       const auto copy = store.parent_path() / "copy";
       fs::copy_file(store, copy);
       fs::rename(copy, store);
       return store;
     },
     LeftLog::belongs, true, Rescue::none},
    // A backup taken in the same run, before a checkpoint changed the file: not its file.
    {"a backup copied over the file in place",
     [](const auto& store, const auto&) {
       korvane::testing_support::copyOverInPlace(backupOf(store), store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logAlone},
    {"another store copied over the file in place",
     [](const auto& store, const auto& other) {
       korvane::testing_support::copyOverInPlace(other, store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logAlone},
    // Another program put a store of its own there before the app noticed.
    {"file replaced by another store",
     [](const auto& store, const auto& other) {
       fs::rename(other, store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logWithItsFile},
    {"file cut to 0 bytes",
     [](const auto& store, const auto&) {
       fs::resize_file(store, 0);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::emptyFileAndItsLog},
    {"file cut short",
     [](const auto& store, const auto&) {
       fs::resize_file(store, fs::file_size(store) / 2);
       return store;
     },
     LeftLog::doesNotBelong, false, Rescue::logAlone},
    {"file removed",
     [](const auto& store, const auto&) {
       fs::remove(store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logWithItsFile},
    {"a FIFO at the path",
     [](const auto& store, const auto&) {
       fs::remove(store);
       EXPECT_EQ(::mkfifo(store.c_str(), 0600), 0);
       return store;
     },
     LeftLog::doesNotBelong, false, Rescue::logWithItsFile},
    {"a folder at the path",
     [](const auto& store, const auto&) {
       fs::remove(store);
       fs::create_directory(store);
       return store;
     },
     LeftLog::doesNotBelong, false, Rescue::logWithItsFile},
    // A copy that leaves hidden files behind: the file carries a token no record names.
    {"the record of its file lost",
     [](const auto& store, const auto&) {
       fs::remove(write_ahead_log_owner::recordPath(store));
       fs::remove(write_ahead_log_owner::linkPath(store));
       return store;
     },
     LeftLog::undecided, true, Rescue::logWithACopy},
};

class LeftLogTest : public ::testing::TestWithParam<AfterTheRun> {};

TEST_P(LeftLogTest, TheNextLoadFoldsALogOnlyIntoTheFileItWasWrittenFor) {
  const AfterTheRun& row = GetParam();
  TemporaryFolder folder;
  const fs::path other = folder.file("other.sqlite");
  makeOtherStore(other);
  fs::create_directory(folder.file("data"));
  const fs::path killed = folder.file("data") / "s.sqlite";
  std::optional<korvane::testing_support::NoHardLinks> noHardLinks;
  if (row.withoutHardLinks) noHardLinks.emplace();
  leaveAKilledRun(killed);
  EXPECT_EQ(fs::exists(write_ahead_log_owner::linkPath(killed)), !row.withoutHardLinks);
  const std::string log = store_test::readBytes(killed.string() + "-wal");
  const fs::path store = row.apply(killed, other);
  const auto atThePath = bytesAt(store);
  EXPECT_EQ(write_ahead_log_owner::check(store), row.verdict);

  std::optional<StoreError> error;
  {
    auto container = store_test::openContainer(store, store_test::versioned(), "Default", &error);
    EXPECT_EQ(!error, row.loads) << (error ? error->description : "");
  }

  const auto rescues = store_rescue::untoldFolders(store);
  if (row.rescue == Rescue::none) {
    EXPECT_TRUE(rescues.empty());
    EXPECT_EQ(store_test::sqlite3Cli(store, "SELECT identifier FROM Track ORDER BY 1"), kAllTracks);
    return;
  }
  // The file at the path is as the run left it: no byte of the log went into it.
  if (row.rescue == Rescue::emptyFileAndItsLog) {
    EXPECT_EQ(store_test::sqlite3Cli(store, "SELECT count(*) FROM Track"), "0\n")
        << "a new store took the path";
  } else if (atThePath) {
    EXPECT_TRUE(bytesAt(store) == atThePath) << "the file at the path changed";
  }
  // At most the empty log a load opens is beside the path now.
  EXPECT_NE(write_ahead_log_owner::check(store), LeftLog::doesNotBelong);
  EXPECT_FALSE(bytesAt(store.string() + "-wal") == log);
  ASSERT_EQ(rescues.size(), 1u);
  const fs::path aside = rescues[0] / store_rescue::kWriteAheadLog;
  EXPECT_TRUE(store_test::readBytes(aside / "s.sqlite-wal") == log) << "the log is kept whole";
  const bool keepsAFile =
      row.rescue == Rescue::logWithItsFile || row.rescue == Rescue::logWithACopy;
  EXPECT_EQ(fs::exists(aside / "s.sqlite"), keepsAFile);
  if (keepsAFile) {
    // Beside the file it was written for, the log gives back every committed track.
    EXPECT_EQ(store_test::sqlite3Cli(aside / "s.sqlite", "SELECT identifier FROM Track ORDER BY 1"),
              kAllTracks);
  }
  if (row.rescue == Rescue::emptyFileAndItsLog) {
    EXPECT_EQ(bytesAt(rescues[0] / store_rescue::kFoundEmpty / "s.sqlite"), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, LeftLogTest, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

/// The notes a store's load makes, as lines.
std::vector<std::string> notesOfLoading(const fs::path& store) {
  std::vector<std::string> notes;
  auto container = std::make_unique<PersistentContainer>("Test", store_test::versioned());
  container->persistentStoreCoordinator()->setFileNotes(
      [&](const std::string& line) { notes.push_back(line); });
  container->setPersistentStoreDescriptions({PersistentStoreDescription(store)});
  container->loadPersistentStores([](const auto&, Result<void, StoreError> loaded) {
    EXPECT_TRUE(loaded.ok()) << (loaded.ok() ? "" : loaded.error().description);
  });
  addTracks(*container, 1, 1);
  return notes;
}

TEST(LeftLogTest, ARunThatEndsLeavesNoLogNoOwnerLinkAndNoRecord) {
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  {
    auto container = store_test::openContainer(store, store_test::versioned());
    addTracks(*container, 1, 2);
    EXPECT_TRUE(fs::exists(write_ahead_log_owner::linkPath(store)));
    EXPECT_TRUE(fs::exists(write_ahead_log_owner::recordPath(store)));
  }
  EXPECT_FALSE(fs::exists(store.string() + "-wal"));
  EXPECT_FALSE(fs::exists(write_ahead_log_owner::linkPath(store)));
  EXPECT_FALSE(fs::exists(write_ahead_log_owner::recordPath(store)));
  EXPECT_NE(write_ahead_log_owner::tokenOf(store).value_or(0), 0u);
}

TEST(LeftLogTest, WithoutHardLinksALoadSaysWhyAndKeepsNoLink) {
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  korvane::testing_support::NoHardLinks noHardLinks;
  const auto notes = notesOfLoading(store);
  EXPECT_GT(noHardLinks.refused(), 0);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_NE(notes[0].find("cannot be kept by a hard link beside it: Operation not permitted"),
            std::string::npos)
      << notes[0];
  EXPECT_FALSE(fs::exists(write_ahead_log_owner::linkPath(store)));
}

TEST(LeftLogTest, AnEmptyFileIsSetAsideAndANewStoreTakesThePath) {
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  store_test::writeBytes(store, "");
  const auto notes = notesOfLoading(store);
  const auto rescues = store_rescue::untoldFolders(store);
  ASSERT_EQ(rescues.size(), 1u);
  EXPECT_EQ(bytesAt(rescues[0] / store_rescue::kFoundEmpty / "s.sqlite"), "");
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "s.sqlite was empty, so it held no trip: it is kept in " +
                          rescues[0].string() + ", and a new store takes its place");
  EXPECT_EQ(store_test::sqlite3Cli(store, "SELECT identifier FROM Track"), "1\n");
}

TEST(LeftLogTest, ARecordRemovedWhileTheStoreIsLoadedIsNoticedAsARemovedStoreIs) {
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  auto container = store_test::openContainer(store, store_test::versioned());
  addTracks(*container, 1, 1);
  const auto coordinator = container->persistentStoreCoordinator();
  EXPECT_TRUE(coordinator->checkStoreFiles(StoreFileCheck::identity).ok());
  // Without it a log a crash leaves would be set aside, not folded in.
  fs::remove(write_ahead_log_owner::recordPath(store));
  const auto checked = coordinator->checkStoreFiles(StoreFileCheck::identity);
  ASSERT_FALSE(checked.ok());
  EXPECT_EQ(checked.error().code, StoreError::Code::corrupt);
  EXPECT_EQ(checked.error().description,
            "The record of the file the store's write-ahead log is written for was removed "
            "while in use");
}

TEST(LeftLogTest, ACheckpointThatMeetsAReaderIsTriedAgainAfterALaterCommit) {
  TemporaryFolder folder;
  const fs::path store = folder.file("data") / "s.sqlite";
  fs::create_directory(store.parent_path());
  auto container = store_test::openContainer(store, store_test::versioned());
  addTracks(*container, 1, 1);  // the run's first commit gives the file its token
  const auto first = write_ahead_log_owner::tokenOf(store);
  ASSERT_NE(first.value_or(0), 0u);
  EXPECT_EQ(write_ahead_log_owner::readRecord(store), std::vector{*first});

  // A reader of the file as it is keeps any checkpoint from writing into it.
  auto reader = Database::open(store, Database::OpenMode::readOnly);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader.value()->execute("BEGIN"));
  ASSERT_TRUE(reader.value()->queryValue("SELECT count(*) FROM Track"));
  checkpointByALongCommit(*container);
  EXPECT_EQ(write_ahead_log_owner::tokenOf(store), first) << "the file was not written";
  const auto both = write_ahead_log_owner::readRecord(store);
  ASSERT_TRUE(both);
  ASSERT_EQ(both->size(), 2u);
  EXPECT_EQ(both->front(), *first);
  // A crash now leaves a log that folds into the file as it is.
  const fs::path crashed = copiedWith("cp -r", store);
  EXPECT_EQ(write_ahead_log_owner::check(crashed), LeftLog::belongs);

  ASSERT_TRUE(reader.value()->execute("COMMIT"));
  addTracks(*container, 2, 2);  // the checkpoint is due still: it runs after this commit
  EXPECT_EQ(write_ahead_log_owner::tokenOf(store), both->back());
  EXPECT_EQ(write_ahead_log_owner::readRecord(store), std::vector{both->back()});
  EXPECT_EQ(fs::file_size(store.string() + "-wal"), 0u) << "the log started afresh";
}

}  // namespace
}  // namespace platform
