// A write-ahead log left beside a store's path is folded in at the next load only into the file
// it was written for. Each row leaves the files as a run that was killed (or another program
// after it) leaves them, then loads again: a log that belongs to no file at the path is moved
// into a rescue folder beside the file it was written for, and the file at the path keeps every
// byte it had.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/store_rescue.hpp"
#include "platform/store/write_ahead_log_owner.hpp"
#include "store_test_support.hpp"

namespace platform {
namespace {

namespace fs = std::filesystem;
using store_test::TemporaryFolder;

/// Adds the tracks `first`..`last` in one save.
void addTracks(PersistentContainer& container, int first, int last) {
  auto context = container.newBackgroundContext();
  for (int id = first; id <= last; ++id) {
    context->insertNewObject("Track")->setInteger("identifier", std::int64_t{id});
  }
  ASSERT_TRUE(context->save().ok());
}

/// A run that stores tracks 1-3, folds them into the file, stores 4-6 into its log only and is
/// killed: the log is left beside the path with its owner link. In a child process, which ends
/// without closing anything.
void leaveAKilledRun(const fs::path& store) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto container = store_test::openContainer(store, store_test::versioned());
    addTracks(*container, 1, 3);
    {
      auto lease = container->persistentStoreCoordinator()->leaseConnection();
      if (!lease || !lease.value().database().execute("PRAGMA wal_checkpoint(TRUNCATE)")) {
        ::_exit(2);
      }
    }
    addTracks(*container, 4, 6);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed run did not store";
  ASSERT_TRUE(fs::exists(store.string() + "-wal"));
}

/// A whole store of the same model with other tracks, as a backup from another day is.
void makeOtherStore(const fs::path& file) {
  auto container = store_test::openContainer(file, store_test::versioned());
  addTracks(*container, 100, 101);
}

std::optional<std::string> bytesAt(const fs::path& path) {
  std::error_code missing;
  if (!fs::is_regular_file(fs::symlink_status(path, missing))) return std::nullopt;
  return store_test::readBytes(path);
}

std::vector<fs::path> rescueFolders(const fs::path& store) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(store.parent_path())) {
    if (entry.path().filename().string().starts_with(store.filename().string() + " rescue ")) {
      found.push_back(entry.path());
    }
  }
  return found;
}

struct AfterTheRun {
  const char* name;
  std::function<void(const fs::path& store, const fs::path& other)> apply;
  bool logBelongs;  // the next load folds the log in
  bool loads;       // the next load succeeds
  bool ownerKept;   // the rescue holds the file the log was written for, beside the log
};

void PrintTo(const AfterTheRun& row, std::ostream* out) {
  *out << row.name;
}

const AfterTheRun kRows[] = {
    // The crash the log is for: the next load brings back every committed track.
    {"nothing else happened", [](const auto&, const auto&) {}, true, true, false},
    // Another program put a store of its own there before the app noticed.
    {"file replaced by another store",
     [](const auto& store, const auto& other) { fs::rename(other, store); }, false, true, true},
    // The same bytes under another file: not the file the log was written for.
    {"file replaced by a copy of itself",
     [](const auto& store, const auto&) {
       const auto copy = store.parent_path() / "copy";
       fs::copy_file(store, copy);
       fs::rename(copy, store);
     },
     false, true, true},
    {"file cut to 0 bytes", [](const auto& store, const auto&) { fs::resize_file(store, 0); },
     false, false, false},
    {"file cut short",
     [](const auto& store, const auto&) { fs::resize_file(store, fs::file_size(store) / 2); },
     false, false, false},
    {"file removed", [](const auto& store, const auto&) { fs::remove(store); }, false, true, true},
    {"a FIFO at the path",
     [](const auto& store, const auto&) {
       fs::remove(store);
       ASSERT_EQ(::mkfifo(store.c_str(), 0600), 0);
     },
     false, false, true},
    {"a folder at the path",
     [](const auto& store, const auto&) {
       fs::remove(store);
       fs::create_directory(store);
     },
     false, false, true},
    // An older run, or another program, left a log without saying which file it wrote it for.
    {"no owner link",
     [](const auto& store, const auto&) { fs::remove(write_ahead_log_owner::linkPath(store)); },
     false, true, false},
};

class LeftLogTest : public ::testing::TestWithParam<AfterTheRun> {};

TEST_P(LeftLogTest, TheNextLoadFoldsALogOnlyIntoTheFileItWasWrittenFor) {
  const AfterTheRun& row = GetParam();
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  const fs::path other = folder.file("other.sqlite");
  makeOtherStore(other);
  leaveAKilledRun(store);
  const std::string log = store_test::readBytes(store.string() + "-wal");
  row.apply(store, other);
  const auto atThePath = bytesAt(store);
  EXPECT_EQ(write_ahead_log_owner::check(store) == write_ahead_log_owner::LeftLog::belongs,
            row.logBelongs);

  std::optional<StoreError> error;
  {
    auto container = store_test::openContainer(store, store_test::versioned(), "Default", &error);
    EXPECT_EQ(!error, row.loads) << (error ? error->description : "");
  }

  const auto rescues = rescueFolders(store);
  if (row.logBelongs) {
    EXPECT_TRUE(rescues.empty());
    EXPECT_EQ(store_test::sqlite3Cli(store, "SELECT identifier FROM Track ORDER BY 1"),
              "1\n2\n3\n4\n5\n6\n");
    return;
  }
  // The file at the path is as the run left it: no byte of the log went into it.
  if (atThePath) EXPECT_TRUE(bytesAt(store) == atThePath) << "the file at the path changed";
  // At most the empty log a load opens is beside the path now.
  EXPECT_NE(write_ahead_log_owner::check(store), write_ahead_log_owner::LeftLog::doesNotBelong);
  EXPECT_FALSE(bytesAt(store.string() + "-wal") == log);
  ASSERT_EQ(rescues.size(), 1u);
  const fs::path aside = rescues[0] / store_rescue::kWriteAheadLog;
  EXPECT_TRUE(store_test::readBytes(aside / "s.sqlite-wal") == log) << "the log is kept whole";
  EXPECT_EQ(fs::exists(aside / "s.sqlite"), row.ownerKept);
  if (row.ownerKept) {
    // Beside the file it was written for, the log gives back every committed track.
    EXPECT_EQ(store_test::sqlite3Cli(aside / "s.sqlite", "SELECT identifier FROM Track ORDER BY 1"),
              "1\n2\n3\n4\n5\n6\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Ends, LeftLogTest, ::testing::ValuesIn(kRows), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

TEST(LeftLogTest, ARunThatEndsLeavesNoLogAndNoOwnerLink) {
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  {
    auto container = store_test::openContainer(store, store_test::versioned());
    addTracks(*container, 1, 2);
    EXPECT_TRUE(fs::exists(write_ahead_log_owner::linkPath(store)));
  }
  EXPECT_FALSE(fs::exists(store.string() + "-wal"));
  EXPECT_FALSE(fs::exists(write_ahead_log_owner::linkPath(store)));
}

TEST(LeftLogTest, AnEmptyFileIsNeverTakenForAFirstLaunch) {
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  store_test::writeBytes(store, "");
  std::optional<StoreError> error;
  store_test::openContainer(store, store_test::versioned(), "Default", &error);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, StoreError::Code::corrupt);
  EXPECT_EQ(fs::file_size(store), 0u) << "nothing was written into it";
  // No file at all is a first launch: the store is made whole.
  fs::remove(store);
  error.reset();
  store_test::openContainer(store, store_test::versioned(), "Default", &error);
  EXPECT_FALSE(error);
  EXPECT_EQ(store_test::sqlite3Cli(store, "SELECT count(*) FROM Track"), "0\n");
}

}  // namespace
}  // namespace platform
