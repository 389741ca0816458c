#include "platform/store/store_rescue.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <system_error>

#include "platform/store/write_ahead_log_owner.hpp"

namespace platform::store_rescue {
namespace {

namespace fs = std::filesystem;

constexpr const char* kToldMark = ".told";

/// `date` in UTC as a file name takes it, "2026-12-16 09.30.05".
std::string utcText(Date date) {
  const auto seconds = static_cast<time_t>(std::floor(date.unixTime()));
  tm utc{};
  gmtime_r(&seconds, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H.%M.%S", &utc);
  return text;
}

std::string folderPrefix(const fs::path& store) {
  return store.filename().string() + " rescue ";
}

/// The subfolder `name` of `folder`, made when missing; false (named in `problems`) when it
/// cannot be made.
bool makeSubfolder(const fs::path& folder, const char* name, std::vector<std::string>& problems) {
  std::error_code failed;
  fs::create_directories(folder / name, failed);
  if (failed)
    problems.push_back(std::string("\"") + name + "\" cannot be made: " + failed.message());
  return !failed;
}

}  // namespace

Result<fs::path, std::string> makeFolder(const fs::path& store, Date now) {
  const fs::path beside = store.parent_path();
  const std::string name = folderPrefix(store) + utcText(now);
  for (int n = 1;; ++n) {
    const fs::path folder = beside / (n == 1 ? name : name + "-" + std::to_string(n));
    std::error_code failed;
    if (fs::create_directory(folder, failed)) return folder;
    // Taken: try the next name. Anything else stops here.
    if (failed || !fs::exists(fs::symlink_status(folder, failed))) {
      return "the rescue folder " + folder.string() +
             " cannot be made: " + (failed ? failed.message() : std::string("unknown reason"));
    }
  }
}

void copyWhatThePathHolds(const fs::path& store, const fs::path& folder,
                          std::vector<std::string>& problems) {
  std::error_code failed;
  // Through a symbolic link at the path: the file it names is the store's.
  const fs::file_status status = fs::status(store, failed);
  if (!fs::exists(status)) return;  // removed: nothing to keep
  const std::string name = store.filename().string();
  if (!fs::is_regular_file(status)) {
    problems.push_back(name +
                       " is not kept as found: the path holds something that is not a "
                       "file, left as it is");
    return;
  }
  if (!makeSubfolder(folder, kFoundAtThePath, problems)) return;
  if (!fs::copy_file(store, folder / kFoundAtThePath / name, failed)) {
    problems.push_back(name + " as found cannot be copied: " + failed.message());
  }
}

void moveLogsAway(const fs::path& store, const fs::path& folder,
                  std::vector<std::string>& problems) {
  bool madeFolder = false;
  // The owner link moves under the store's name, so the log sits beside the file it was
  // written for; one that names the file at the path stays: that file is no rescue's.
  const fs::path owner = write_ahead_log_owner::linkPath(store);
  const bool keepsOwner = write_ahead_log_owner::ownsAnotherFile(store);
  // Where SQLite keeps them: beside the file a symbolic link at the path names.
  for (const auto& [from, name] :
       {std::pair{write_ahead_log_owner::logPath(store), std::string()},
        std::pair{write_ahead_log_owner::sharedMemoryPath(store), std::string()},
        std::pair{owner, store.filename().string()}}) {
    std::error_code failed;
    if (!fs::exists(fs::symlink_status(from, failed))) continue;
    if (from == owner && !keepsOwner) continue;
    if (!madeFolder && !makeSubfolder(folder, kWriteAheadLog, problems)) return;
    madeFolder = true;
    const fs::path moved =
        folder / kWriteAheadLog / (name.empty() ? from.filename() : fs::path(name));
    fs::rename(from, moved, failed);
    if (!failed) continue;
    // Another file system under the path: a copy, then the original goes.
    std::error_code copyFailed;
    if (fs::copy_file(from, moved, copyFailed) && fs::remove(from, copyFailed)) continue;
    problems.push_back(from.filename().string() + " cannot be moved away from the store's path (" +
                       failed.message() +
                       "): the next start sets it aside before it opens the store");
  }
}

bool moveDamagedFile(const fs::path& store, const fs::path& folder,
                     std::vector<std::string>& problems) {
  std::error_code failed;
  const fs::file_status status = fs::symlink_status(store, failed);
  if (!fs::is_regular_file(status) || !makeSubfolder(folder, kFoundDamaged, problems)) return false;
  const fs::path into = folder / kFoundDamaged;
  const std::string name = store.filename().string();
  fs::rename(store, into / name, failed);
  if (failed) {
    problems.push_back(name + " cannot be moved away from its path: " + failed.message());
    return false;
  }
  // Its logs beside it, under the names SQLite looks for them by.
  for (const char* suffix : {"-wal", "-shm"}) {
    const fs::path log(store.string() + suffix);
    if (!fs::exists(fs::symlink_status(log, failed))) continue;
    fs::rename(log, into / (name + suffix), failed);
    if (failed) {
      problems.push_back(log.filename().string() + " cannot follow the damaged file (" +
                         failed.message() + "): the next start sets it aside");
    }
  }
  // The link kept the moved file reachable, and the record named its tokens: both are of it.
  std::error_code ignored;
  if (fs::equivalent(write_ahead_log_owner::linkPath(store), into / name, ignored)) {
    fs::remove(write_ahead_log_owner::linkPath(store), ignored);
  }
  fs::remove(write_ahead_log_owner::recordPath(store), ignored);
  return true;
}

Result<fs::path, std::string> setLeftLogAside(const fs::path& store, Date now,
                                              bool withCopyOfTheFile) {
  auto folder = makeFolder(store, now);
  if (!folder) return folder.error();
  std::vector<std::string> problems;
  // The copy first: a log is never moved away from the only file it may belong to.
  if (withCopyOfTheFile && !write_ahead_log_owner::ownsAnotherFile(store) &&
      makeSubfolder(folder.value(), kWriteAheadLog, problems)) {
    std::error_code failed;
    if (!fs::copy_file(store, folder.value() / kWriteAheadLog / store.filename(), failed)) {
      std::error_code ignored;
      fs::remove_all(folder.value(), ignored);  // nothing was kept in it
      return store.filename().string() + " cannot be copied: " + failed.message();
    }
  }
  if (problems.empty()) moveLogsAway(store, folder.value(), problems);
  if (!problems.empty()) return problems.front();
  return folder.value();
}

Result<fs::path, std::string> setEmptyFileAside(const fs::path& store, Date now) {
  auto folder = makeFolder(store, now);
  if (!folder) return folder.error();
  std::vector<std::string> problems;
  // The logs first: once the file is gone, none may meet the store made in its place.
  moveLogsAway(store, folder.value(), problems);
  if (problems.empty() && makeSubfolder(folder.value(), kFoundEmpty, problems)) {
    std::error_code failed;
    fs::rename(store, folder.value() / kFoundEmpty / store.filename(), failed);
    if (failed) {
      problems.push_back(store.filename().string() + " cannot be moved: " + failed.message());
    }
  }
  if (!problems.empty()) return problems.front();
  return folder.value();
}

std::vector<fs::path> untoldFolders(const fs::path& store) {
  std::vector<fs::path> untold;
  std::error_code failed;
  const std::string prefix = folderPrefix(store);
  // Stepped with error codes: a folder that cannot be read gives what was read, never throws.
  for (fs::directory_iterator entry(store.parent_path(), failed), end; !failed && entry != end;
       entry.increment(failed)) {
    const std::string name = entry->path().filename().string();
    std::error_code unreadable;
    if (!name.starts_with(prefix) || !entry->is_directory(unreadable)) continue;
    if (fs::exists(entry->path() / kToldMark, unreadable)) continue;
    untold.push_back(entry->path());
  }
  // The names carry their dates: in name order, oldest first.
  std::sort(untold.begin(), untold.end());
  return untold;
}

bool markTold(const fs::path& folder) {
  const fs::path mark = folder / kToldMark;
  FILE* file = std::fopen(mark.c_str(), "w");
  return file != nullptr && std::fclose(file) == 0;
}

}  // namespace platform::store_rescue
