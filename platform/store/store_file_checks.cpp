#include "platform/store/store_file_checks.hpp"

#include "platform/store/statement.hpp"
#include "platform/store/store_rescue.hpp"
#include "platform/store/store_schema.hpp"

namespace platform::store_file_checks {
namespace {

/// What became of the write-ahead log at `logFile` that a connection of this process has open,
/// when it is no longer the file at its path ("was removed ...", "was replaced ..."); none while it
/// is, or while no connection has it open. SQLite removes a log only after its last connection
/// closed it, so a log found open and gone was removed by another program. It walks the
/// process's open files: the slow way, taken only when the log at the path is not the one last
/// found open. `opened` becomes the log found open at `logFile`, if any.
std::optional<std::string> openLogGone(const std::filesystem::path& logFile,
                                       std::optional<FileIdentity>& opened) {
  opened.reset();
  std::error_code ec;
  // The kernel names an open file by its absolute path, marked once it has none.
  const std::string logPath = std::filesystem::absolute(logFile, ec).string();
  if (ec) return std::nullopt;
  const std::string removed = logPath + " (deleted)";
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    const auto named = std::filesystem::read_symlink(fd.path(), linkError).string();
    if (linkError || (named != logPath && named != removed)) continue;
    struct stat open {};
    if (::stat(fd.path().c_str(), &open) != 0) continue;  // closed meanwhile
    const auto atThePath = fileAt(logPath);
    if (atThePath && atThePath->st_dev == open.st_dev && atThePath->st_ino == open.st_ino) {
      opened = identityOf(*atThePath);
      continue;
    }
    // Still the log, still open? SQLite closes its log before it removes it.
    if (std::filesystem::read_symlink(fd.path(), linkError).string() != named || linkError) {
      continue;
    }
    return atThePath ? "was replaced by another file while in use" : "was removed while in use";
  }
  return std::nullopt;
}

}  // namespace

StoreError storeError(StoreError::Code code, std::string description,
                      const std::filesystem::path& url) {
  StoreError e;
  e.code = code;
  e.description = std::move(description);
  e.userInfo["NSFilePath"] = url.string();
  return e;
}

StoreError asDamage(StoreError error) {
  error.code = StoreError::Code::corrupt;
  return error;
}

std::optional<struct stat> fileAt(const std::filesystem::path& url) {
  struct stat status {};
  if (::stat(url.c_str(), &status) != 0) return std::nullopt;
  return status;
}

FileIdentity identityOf(const struct stat& status) {
  return {static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_size)};
}

Result<void, StoreError> firstPages(Database& db) {
  auto empty = store_schema::isEmpty(db);
  if (!empty) return empty.error();
  std::vector<std::string> firstRows;
  {
    Statement s = db.prepare(
        "SELECT type, name, tbl_name FROM sqlite_schema WHERE type IN ('table', 'index') AND "
        "rootpage > 0");
    while (s.step() == StepResult::row) {
      // Each b-tree by itself: a table read as it is, not through a smaller index.
      std::string read = "SELECT * FROM " + quoteIdentifier(s.columnText(2));
      read += s.columnText(0) == "index" ? " INDEXED BY " + quoteIdentifier(s.columnText(1))
                                         : std::string(" NOT INDEXED");
      firstRows.push_back(read + " LIMIT 1");
    }
    if (!s.succeeded()) return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
  }
  for (const auto& read : firstRows) {
    Statement s = db.prepare(read);
    if (!s.run()) return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
  }
  return {};
}

Result<void, StoreError> readsWhole(Database& db) {
  Statement s = db.prepare("PRAGMA quick_check");
  if (s.step() != StepResult::row) {
    return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
  }
  std::string verdict = s.columnText(0);
  if (verdict != "ok") {
    return storeError(StoreError::Code::corrupt, "The store file is damaged: " + verdict,
                      db.path());
  }
  return {};
}

std::optional<StoreError> changedSinceLoaded(const std::filesystem::path& url,
                                             FileIdentity& loaded) {
  const auto file = fileAt(url);
  if (!file) {
    return storeError(StoreError::Code::corrupt, "The store file was removed while in use", url);
  }
  const FileIdentity now = identityOf(*file);
  if (now.device != loaded.device || now.inode != loaded.inode) {
    return storeError(StoreError::Code::corrupt,
                      "The store file was replaced by another file while in use", url);
  }
  if (now.size < loaded.size) {
    return storeError(StoreError::Code::corrupt,
                      "The store file was cut short while in use: " + std::to_string(now.size) +
                          " of " + std::to_string(loaded.size) + " bytes",
                      url);
  }
  loaded.size = now.size;
  return std::nullopt;
}

bool isStillLoaded(const std::filesystem::path& url, const FileIdentity& loaded) {
  const auto file = fileAt(url);
  if (!file || !S_ISREG(file->st_mode)) return false;
  const FileIdentity now = identityOf(*file);
  return now.device == loaded.device && now.inode == loaded.inode && now.size >= loaded.size;
}

std::optional<StoreError> logGoneFromItsPath(const std::filesystem::path& url,
                                             const std::filesystem::path& logFile,
                                             std::optional<FileIdentity>& known) {
  // While the log at the path is the one last found open, nothing removed or replaced it.
  if (const auto atThePath = fileAt(logFile); known && atThePath &&
                                              identityOf(*atThePath).device == known->device &&
                                              identityOf(*atThePath).inode == known->inode) {
    return std::nullopt;
  }
  if (auto gone = openLogGone(logFile, known)) {
    return storeError(StoreError::Code::corrupt, "The store's write-ahead log " + *gone, url);
  }
  return std::nullopt;
}

Result<write_ahead_log_owner::LeftLog, StoreError> setAsideBeforeOpening(
    const std::filesystem::path& url, Date now, const Note& note) {
  using write_ahead_log_owner::LeftLog;
  const std::string name = url.filename().string();
  // An empty file holds no trip: a new store takes its place, and a log beside it goes with it.
  if (const auto file = fileAt(url); file && S_ISREG(file->st_mode) && file->st_size == 0) {
    auto aside = store_rescue::setEmptyFileAside(url, now);
    if (!aside) {
      return storeError(StoreError::Code::corrupt,
                        "The empty store file cannot be set aside: " + aside.error(), url);
    }
    note(name + " was empty, so it held no trip: it is kept in " + aside.value().string() +
         ", and a new store takes its place");
  }
  const LeftLog left = write_ahead_log_owner::check(url);
  if (left == LeftLog::doesNotBelong || left == LeftLog::undecided) {
    const bool undecided = left == LeftLog::undecided;
    auto aside = store_rescue::setLeftLogAside(url, now, undecided);
    if (!aside) {
      return storeError(StoreError::Code::corrupt,
                        "A write-ahead log that must not be folded into the file at the path "
                        "cannot be set aside: " +
                            aside.error(),
                        url);
    }
    const std::string kept = "it is kept in " + aside.value().string();
    note(undecided ? name +
                         ": nothing says which file the write-ahead log left beside it was "
                         "written for: " +
                         kept +
                         " beside that file or a copy of this one, "
                         "which opens as it is"
                   : name + ": the write-ahead log left beside it was written for another file: " +
                         kept + ", never folded in");
  }
  return left;
}

void backUp(Database& db, const std::string& alias, const std::filesystem::path& url,
            const std::filesystem::path& folder, std::vector<std::string>& problems) {
  const std::string name = url.filename().string();
  // Read, not mapped: a page mapped from a file another program cut short ends the process.
  db.execute("PRAGMA " + quoteIdentifier(alias) + ".mmap_size = 0");
  const std::filesystem::path copy = folder / name;
  if (auto copied = db.backUp(alias, copy); !copied.ok()) {
    problems.push_back(
        name + " cannot be read whole through the open connection: " + copied.error().description);
    // What a full disk let it write would open as an empty or broken store.
    std::error_code ignored;
    std::filesystem::remove(copy, ignored);
    return;
  }
  auto reopened = Database::open(copy, Database::OpenMode::readOnly);
  auto intact =
      reopened ? readsWhole(*reopened.value()) : Result<void, StoreError>(reopened.error());
  if (!intact.ok()) {
    problems.push_back(name + " was read with damaged pages: " + intact.error().description);
  }
}

bool readsWhole(Database& db, const std::string& alias) {
  Statement s = db.prepare("PRAGMA " + quoteIdentifier(alias) + ".quick_check(1)");
  return s.step() == StepResult::row && s.columnText(0) == "ok";
}

}  // namespace platform::store_file_checks
