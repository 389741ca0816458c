// A write-ahead log left beside a store's path is folded in at the next load only into the file
// it was written for, judged by what the file at the path holds. Each row leaves the files as a
// run that was killed leaves them, then does what a user or another program may do before the
// next load (copy or move the folder, copy a backup over the file, ...): a log whose file is at
// the path gives back every committed track; any other goes into a rescue folder, beside the file
// it was written for where that is kept, and the file at the path keeps every byte it had. The
// rows walk every road to each state: copies of the folder that must still fold in, backups made
// by a copy or by SQLite itself (`VACUUM INTO`, its backup API: the live file's token, another
// layout of pages) put at the path in place or as a new file, an older build's leftovers, and a
// store reached through a symbolic link.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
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
using store_test::clearTheToken;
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

/// Backups SQLite itself made of the killed run's file after its log started afresh, before it
/// took tracks 4-6: whole on their own, with the live file's token.
fs::path vacuumedCopyOf(const fs::path& store) {
  return store.parent_path().parent_path() / "vacuumed.sqlite";
}
fs::path onlineBackupOf(const fs::path& store) {
  return store.parent_path().parent_path() / "online-backup.sqlite";
}

/// Makes both backups of `store` through a connection of their own.
void backUpAsSqliteDoes(const fs::path& store) {
  auto reader = Database::open(store, Database::OpenMode::readOnly);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader.value()->execute("VACUUM INTO '" + vacuumedCopyOf(store).string() + "'"));
  ASSERT_TRUE(reader.value()->backUp("main", onlineBackupOf(store)).ok());
  for (const fs::path& copy : {vacuumedCopyOf(store), onlineBackupOf(store)}) {
    EXPECT_EQ(write_ahead_log_owner::tokenOf(copy), write_ahead_log_owner::tokenOf(store))
        << copy << " carries the live file's token";
  }
}

/// A run that stores tracks 1-3, a copy of the file is taken as a backup, a checkpoint carries
/// the tracks into the file under a new token, SQLite backs the store up its two ways, tracks 4-6
/// go into the log only, and the run is killed: the log is left beside the path. In a child
/// process, which ends without closing anything.
void leaveAKilledRun(const fs::path& store) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto container = store_test::openContainer(store, store_test::versioned());
    addTracks(*container, 1, 3);
    fs::copy_file(store, backupOf(store));
    checkpointByALongCommit(*container);
    backUpAsSqliteDoes(store);
    addTracks(*container, 4, 6);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed run did not store";
  ASSERT_TRUE(fs::exists(write_ahead_log_owner::logPath(store)));
}

/// Leaves the killed run's files as the build before tokens and records left them: a hard link
/// to the file beside it, no record, no token in the file.
void leaveAsTheBuildWithOnlyAnOwnerLinkDid(const fs::path& store) {
  fs::remove(write_ahead_log_owner::recordPath(store));
  clearTheToken(store);
}

/// A whole store of the same model with other tracks, as another install's is.
void makeOtherStore(const fs::path& file) {
  auto container = store_test::openContainer(file, store_test::versioned());
  addTracks(*container, 100, 101);
}

/// The bytes of the file at `path`, through a symbolic link too.
std::optional<std::string> bytesAt(const fs::path& path) {
  std::error_code missing;
  if (!fs::is_regular_file(fs::status(path, missing))) return std::nullopt;
  return store_test::readBytes(path);
}

/// Puts `file` at `path` as a new file, as a rename or `cp --remove-destination` does.
void putAsANewFile(const fs::path& file, const fs::path& path) {
  const fs::path copy = path.parent_path() / "incoming";
  fs::copy_file(file, copy);
  fs::rename(copy, path);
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
  // The store's path a symbolic link to a file in another folder ("elsewhere"); `apply` gets the
  // path of the link.
  bool throughASymbolicLink = false;
};

/// The file a symbolic link at `store` names.
fs::path targetOf(const fs::path& store) {
  return store.parent_path().parent_path() / "elsewhere" / store.filename();
}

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
    // The build before tokens and records judged by its owner link alone.
    {"an older build's leftovers with its owner link",
     [](const auto& store, const auto&) {
       leaveAsTheBuildWithOnlyAnOwnerLinkDid(store);
       return store;
     },
     LeftLog::belongs, true, Rescue::none},
    // `cp -r` turns the link into a file of its own, with the same bytes.
    {"an older build's leftovers with its owner link, the folder copied with cp -r",
     [](const auto& store, const auto&) {
       leaveAsTheBuildWithOnlyAnOwnerLinkDid(store);
       return copiedWith("cp -r", store);
     },
     LeftLog::belongs, true, Rescue::none},
    {"an older build's leftovers with its owner link, the folder copied with cp -a",
     [](const auto& store, const auto&) {
       leaveAsTheBuildWithOnlyAnOwnerLinkDid(store);
       return copiedWith("cp -a", store);
     },
     LeftLog::belongs, true, Rescue::none},
    {"the store a symbolic link", [](const auto& store, const auto&) { return store; },
     LeftLog::belongs, true, Rescue::none, false, true},
    {"the store a symbolic link, the folders copied with cp -a",
     [](const auto& store, const auto&) {
       // The link names its target by an absolute path: the copy's link names the original.
       const fs::path copy = store.parent_path().parent_path() / "copied";
       EXPECT_TRUE(
           korvane::testing_support::copyFolder("cp -a", targetOf(store).parent_path(), copy));
       fs::remove(store);
       fs::create_symlink(copy / store.filename(), store);
       return store;
     },
     LeftLog::belongs, true, Rescue::none, false, true},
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
    // Backups SQLite made in the log's run: the live file's token, but no file the log was
    // written over.
    {"a VACUUM INTO backup copied over the file in place",
     [](const auto& store, const auto&) {
       korvane::testing_support::copyOverInPlace(vacuumedCopyOf(store), store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logAlone},
    {"a VACUUM INTO backup put at the path as a new file",
     [](const auto& store, const auto&) {
       putAsANewFile(vacuumedCopyOf(store), store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logWithItsFile},
    {"an online backup copied over the file in place",
     [](const auto& store, const auto&) {
       korvane::testing_support::copyOverInPlace(onlineBackupOf(store), store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logAlone},
    {"an online backup put at the path as a new file",
     [](const auto& store, const auto&) {
       putAsANewFile(onlineBackupOf(store), store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logWithItsFile},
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
    // A store without a token that another program put where an older build's file was.
    {"another store without a token put where an older build's file was",
     [](const auto& store, const auto& other) {
       leaveAsTheBuildWithOnlyAnOwnerLinkDid(store);
       clearTheToken(other);
       putAsANewFile(other, store);
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logWithItsFile},
    // Token 0 names no file: a record naming it beside a file without a token.
    {"a record naming token 0 beside a file without one",
     [](const auto& store, const auto&) {
       store_test::leaveAsAnOlderBuildDid(store);
       EXPECT_TRUE(write_ahead_log_owner::writeRecord(store, {{}}).ok());
       EXPECT_EQ(store_test::readBytes(write_ahead_log_owner::recordPath(store)), "00000000\n");
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logAlone},
    // The file a symbolic link at the path names, replaced mid-run: the log lies beside it.
    {"the store a symbolic link whose target another store replaced",
     [](const auto& store, const auto& other) {
       fs::rename(other, targetOf(store));
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logWithItsFile, false, true},
    {"the store a symbolic link whose target another store was copied over",
     [](const auto& store, const auto& other) {
       korvane::testing_support::copyOverInPlace(other, targetOf(store));
       return store;
     },
     LeftLog::doesNotBelong, true, Rescue::logAlone, false, true},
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

/// A row's name as a test's: letters and digits, the rest '_'.
template <typename Row>
std::string nameOfTheRow(const ::testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

class LeftLogTest : public ::testing::TestWithParam<AfterTheRun> {};

TEST_P(LeftLogTest, TheNextLoadFoldsALogOnlyIntoTheFileItWasWrittenFor) {
  const AfterTheRun& row = GetParam();
  TemporaryFolder folder;
  const fs::path other = folder.file("other.sqlite");
  makeOtherStore(other);
  fs::create_directory(folder.file("data"));
  const fs::path killed = folder.file("data") / "s.sqlite";
  if (row.throughASymbolicLink) {
    fs::create_directory(targetOf(killed).parent_path());
    store_test::openContainer(targetOf(killed), store_test::versioned()).reset();
    fs::create_symlink(targetOf(killed), killed);
  }
  std::optional<korvane::testing_support::NoHardLinks> noHardLinks;
  if (row.withoutHardLinks) noHardLinks.emplace();
  leaveAKilledRun(killed);
  if (row.throughASymbolicLink) {
    // Beside the file SQLite opened, not beside the link.
    EXPECT_TRUE(fs::exists(targetOf(killed).string() + "-wal"));
    EXPECT_TRUE(fs::exists(write_ahead_log_owner::recordPath(targetOf(killed))));
    EXPECT_FALSE(fs::exists(killed.string() + "-wal"));
  }
  EXPECT_EQ(fs::exists(write_ahead_log_owner::linkPath(killed)), !row.withoutHardLinks);
  const std::string log = store_test::readBytes(write_ahead_log_owner::logPath(killed));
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
    // A file in SQLite's rollback journal (a VACUUM INTO or online backup) is switched to the
    // write-ahead log and takes a token, in its header alone.
    const bool wasInAWriteAheadLog = atThePath->size() > 18 && (*atThePath)[18] == 2;
    const auto now = bytesAt(store);
    ASSERT_TRUE(now);
    if (wasInAWriteAheadLog) {
      EXPECT_TRUE(*now == *atThePath) << "the file at the path changed";
    } else {
      EXPECT_EQ(now->size(), atThePath->size());
      EXPECT_TRUE(now->substr(100) == atThePath->substr(100)) << "the file at the path changed";
    }
  }
  // At most the empty log a load opens is beside the path now.
  EXPECT_NE(write_ahead_log_owner::check(store), LeftLog::doesNotBelong);
  EXPECT_FALSE(bytesAt(write_ahead_log_owner::logPath(store)) == log);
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

INSTANTIATE_TEST_SUITE_P(Ends, LeftLogTest, ::testing::ValuesIn(kRows), nameOfTheRow<AfterTheRun>);

/// The newest committed copy of each page the log at `log` holds, by page number, as SQLite reads
/// them: frames of the header's generation up to the last that ends a transaction.
std::map<std::uint32_t, std::string> committedPagesOf(const fs::path& log) {
  const std::string bytes = store_test::readBytes(log);
  const auto word = [&](std::size_t at) {
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data() + at);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
  };
  const std::uint32_t pageSize = word(8);
  std::map<std::uint32_t, std::string> committed;
  std::map<std::uint32_t, std::string> pending;
  for (std::size_t at = 32; at + 24 + pageSize <= bytes.size(); at += 24 + pageSize) {
    if (bytes.compare(at + 8, 8, bytes, 16, 8) != 0) break;  // another generation's salts
    pending[word(at)] = bytes.substr(at + 24, pageSize);
    if (word(at + 4) != 0) {
      for (auto& [page, content] : pending) committed[page] = std::move(content);
      pending.clear();
    }
  }
  return committed;
}

/// A checkpoint cut part-way, as a kill or a power cut before its sync leaves it.
struct CutCheckpoint {
  const char* name;
  bool olderBuild;  // the run left no record, no owner link and no token
  /// Whether the cut kept the checkpoint's write of the `index`th page it carried (0 the first
  /// page: SQLite writes them in the order of their numbers).
  std::function<bool(std::size_t index, std::size_t count)> kept;
};

void PrintTo(const CutCheckpoint& row, std::ostream* out) {
  *out << row.name;
}

const CutCheckpoint kCuts[] = {
    {"killed after the first page", false, [](std::size_t i, std::size_t) { return i == 0; }},
    {"power cut keeping every other page", false,
     [](std::size_t i, std::size_t) { return i % 2 == 0; }},
    {"power cut keeping the first page, dropping the last", false,
     [](std::size_t i, std::size_t count) { return i + 1 != count; }},
    {"power cut dropping the first page and the last", false,
     [](std::size_t i, std::size_t count) { return i != 0 && i + 1 != count; }},
    {"an older build's run killed after the first page", true,
     [](std::size_t i, std::size_t) { return i == 0; }},
    {"an older build's run cut keeping every other page", true,
     [](std::size_t i, std::size_t) { return i % 2 == 0; }},
};

class CutCheckpointTest : public ::testing::TestWithParam<CutCheckpoint> {};

// A run whose last commit grew the file is killed, or the power cut, while a checkpoint carried
// the log into the file: the file holds some of the log's pages and not others, and may end
// before the pages its header (carried from the log) counts. It differs from the file the log was
// written over only in pages the log holds, so the log folds in and gives back every track.
TEST_P(CutCheckpointTest, ALogFoldsIntoTheFileItWasPartlyCarriedInto) {
  const CutCheckpoint& row = GetParam();
  TemporaryFolder folder;
  fs::create_directory(folder.file("data"));
  const fs::path store = folder.file("data") / "s.sqlite";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto container = store_test::openContainer(store, store_test::versioned());
    addTracks(*container, 1, 3);
    auto context = container->newBackgroundContext();
    for (int id = 4; id <= 6; ++id) {
      auto track = context->insertNewObject("Track");
      track->setInteger("identifier", std::int64_t{id});
      track->setString("name", std::string(6 * 4096, static_cast<char>('a' + id)));
    }
    ::_exit(context->save().ok() && !::testing::Test::HasFailure() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the killed run did not store";
  if (row.olderBuild) store_test::leaveAsAnOlderBuildDid(store);

  const auto pages = committedPagesOf(write_ahead_log_owner::logPath(store));
  ASSERT_TRUE(pages.contains(1));
  std::string file = store_test::readBytes(store);
  const std::size_t pageSize = pages.begin()->second.size();
  const std::size_t pagesBefore = file.size() / pageSize;
  ASSERT_GT(pages.rbegin()->first, pagesBefore + 1) << "the last commit grew the file";
  std::size_t index = 0;
  for (const auto& [page, content] : pages) {
    if (row.kept(index++, pages.size())) {
      const std::size_t at = (page - 1) * pageSize;
      if (file.size() < at + pageSize) file.resize(at + pageSize);
      file.replace(at, pageSize, content);
    }
  }
  store_test::writeBytes(store, file);
  if (row.olderBuild) clearTheToken(store);

  EXPECT_EQ(write_ahead_log_owner::check(store), LeftLog::belongs);
  std::optional<StoreError> error;
  {
    auto container = store_test::openContainer(store, store_test::versioned(), "Default", &error);
    EXPECT_FALSE(error) << error->description;
  }
  EXPECT_TRUE(store_rescue::untoldFolders(store).empty());
  EXPECT_EQ(store_test::sqlite3Cli(store, "SELECT identifier FROM Track ORDER BY 1"), kAllTracks);
  EXPECT_EQ(store_test::sqlite3Cli(store, "PRAGMA integrity_check"), "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Cuts, CutCheckpointTest, ::testing::ValuesIn(kCuts),
                         nameOfTheRow<CutCheckpoint>);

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
  const auto first = write_ahead_log_owner::stateOf(store);
  ASSERT_TRUE(first);
  ASSERT_NE(first->token, 0u);
  EXPECT_EQ(write_ahead_log_owner::readRecord(store), std::vector{*first});

  // A reader of the file as it is keeps any checkpoint from emptying the log.
  auto reader = Database::open(store, Database::OpenMode::readOnly);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(reader.value()->execute("BEGIN"));
  ASSERT_TRUE(reader.value()->queryValue("SELECT count(*) FROM Track"));
  checkpointByALongCommit(*container);
  EXPECT_EQ(write_ahead_log_owner::tokenOf(store), first->token) << "the new token was not carried";
  EXPECT_EQ(write_ahead_log_owner::readRecord(store), std::vector{*first})
      << "the log did not start afresh: the record names the file it started over";
  // The checkpoint carried what the reader's snapshot holds: the file grew from the one the log
  // started over by pages of the log, its first page one the log holds. A crash now leaves a
  // log that folds into the file as it is.
  EXPECT_NE(write_ahead_log_owner::stateOf(store), first);
  const fs::path crashed = copiedWith("cp -r", store);
  EXPECT_EQ(write_ahead_log_owner::check(crashed), LeftLog::belongs);

  ASSERT_TRUE(reader.value()->execute("COMMIT"));
  addTracks(*container, 2, 2);  // the checkpoint is due still: it runs after this commit
  const auto now = write_ahead_log_owner::stateOf(store);
  ASSERT_TRUE(now);
  EXPECT_NE(now->token, first->token);
  EXPECT_EQ(write_ahead_log_owner::readRecord(store), std::vector{*now});
  EXPECT_EQ(fs::file_size(write_ahead_log_owner::logPath(store)), 0u) << "the log started afresh";
}

// The run's own rescue of a store reached through a symbolic link, whose target another program
// replaced: the log goes with the rescue from where SQLite keeps it, so the next load opens the
// other store as it is.
TEST(LeftLogTest, ARescueThroughASymbolicLinkTakesTheLogFromBesideItsTarget) {
  TemporaryFolder folder;
  const fs::path link = folder.file("data") / "s.sqlite";
  const fs::path target = targetOf(link);
  fs::create_directories(link.parent_path());
  fs::create_directories(target.parent_path());
  store_test::openContainer(target, store_test::versioned()).reset();
  fs::create_symlink(target, link);
  const fs::path other = folder.file("other.sqlite");
  makeOtherStore(other);
  std::string replaced;
  {
    auto container = store_test::openContainer(link, store_test::versioned());
    addTracks(*container, 1, 3);
    ASSERT_TRUE(fs::exists(target.string() + "-wal"));
    fs::rename(other, target);
    replaced = store_test::readBytes(target);
    const auto coordinator = container->persistentStoreCoordinator();
    EXPECT_FALSE(coordinator->checkStoreFiles(StoreFileCheck::identity).ok());
    coordinator->keepFilesAsTheyAre();
    const auto rescue = coordinator->rescueStoreFiles(FileFinding::changedOutside);
    ASSERT_TRUE(rescue);
    EXPECT_TRUE(fs::exists(rescue.value().folder / store_rescue::kWriteAheadLog / "s.sqlite-wal"));
    EXPECT_EQ(rescue.value().folder.parent_path(), link.parent_path()) << "beside the path";
  }
  EXPECT_FALSE(fs::exists(target.string() + "-wal"));
  EXPECT_EQ(write_ahead_log_owner::check(link), LeftLog::none);
  store_test::openContainer(link, store_test::versioned()).reset();
  EXPECT_TRUE(store_test::readBytes(target) == replaced) << "the other store changed";
  EXPECT_EQ(store_test::sqlite3Cli(link, "SELECT identifier FROM Track ORDER BY 1"), "100\n101\n");
}

TEST(LeftLogTest, WhatAKillLeftOfAWriteOfTheRecordIsClearedByTheNextLoad) {
  TemporaryFolder folder;
  const fs::path store = folder.file("s.sqlite");
  // As files::writeAtomically() leaves its temporary when the process dies before the rename.
  const fs::path unfinished = folder.file("..s.sqlite-wal-for.0f9e8d7c-1234.tmp");
  const fs::path another = folder.file(".notes.0f9e8d7c.tmp");  // not the record's
  store_test::writeBytes(unfinished, "0123abcd\n");
  store_test::writeBytes(another, "x");
  notesOfLoading(store);
  EXPECT_FALSE(fs::exists(unfinished));
  EXPECT_TRUE(fs::exists(another));
}

}  // namespace
}  // namespace platform
