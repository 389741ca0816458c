#pragma once

// What a coordinator checks of its stores' files, and the steps that set files aside or keep
// them: each works on the files alone (and a connection it is handed), so the coordinator keeps
// only when they run, under its lock and with its connections (persistent_store_coordinator.hpp).
//
// Invariants:
//   1. What a check costs does not grow with what the store holds: firstPages() reads the schema
//      and the first row of each b-tree; changedSinceLoaded() is a stat, and logGoneFromItsPath()
//      a stat while the log at the path is the one last found open (the process's open files are
//      walked only when it is not). Only readsWhole() and backUp() read a file whole: for a rescue,
//      never on the way of a write.
//   2. Each finding is told as what it is: SQLite's verdict on a page (MetDamage::isDamage() of
//      its code) is damage; a file or log removed, replaced or cut short is another program's
//      change, a `corrupt` error without an SQLite code. asDamage() makes any failure of a check
//      `corrupt` and keeps the SQLite code that tells the two apart.
//   3. A store file is the program's own while it is the one loaded: the same inode on the same
//      device, not shorter than it was seen (isStillLoaded()). Only such a file is ever moved.
//   4. Before a store's path is opened, what must not meet SQLite there is set aside
//      (setAsideBeforeOpening()): an empty file, which holds no trip, and a left log that does not
//      belong to the file there or whose file cannot be judged (write_ahead_log_owner.hpp). Each
//      is told through the note; one that cannot be set aside fails the load, never the files.

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/result.hpp"
#include "platform/store/database.hpp"
#include "platform/store/store_error.hpp"
#include "platform/store/write_ahead_log_owner.hpp"

namespace platform::store_file_checks {

/// A file as a stat names it. Of a store file as it was loaded: the file at its path then, and
/// its largest size seen since; SQLite never shrinks a store it writes (nothing here vacuums), so
/// a smaller file was cut.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;  // bytes
};

/// A store error of `code` for the file at `url`.
StoreError storeError(StoreError::Code code, std::string description,
                      const std::filesystem::path& url);
/// A failed check as a check of the files answers it: `corrupt`, its SQLite code kept
/// (invariant 2).
StoreError asDamage(StoreError error);

/// The file now at `url` (through a symbolic link), if any.
std::optional<struct stat> fileAt(const std::filesystem::path& url);
FileIdentity identityOf(const struct stat& status);

/// Whether `db`'s main file is an SQLite database whose schema and every b-tree's first pages
/// read undamaged (invariant 1).
Result<void, StoreError> firstPages(Database& db);
/// Whether the file `db` opened is an undamaged SQLite database, reading every page of it (a
/// rescue's copy, never the store in use).
Result<void, StoreError> readsWhole(Database& db);

/// What another program did to the store file at `url` since it was loaded as `loaded`: removed,
/// replaced or cut short, as a `corrupt` error; none while it is still that file, whose largest
/// size seen `loaded` then keeps.
std::optional<StoreError> changedSinceLoaded(const std::filesystem::path& url,
                                             FileIdentity& loaded);
/// Whether the file at `url` is still the one loaded as `loaded` (invariant 3).
bool isStillLoaded(const std::filesystem::path& url, const FileIdentity& loaded);
/// What became of the write-ahead log of the store at `url`, kept at `logFile`, that a
/// connection of this process has open, when another program removed or replaced it at its path,
/// as a `corrupt` error; none while it is the file at its path, or no connection has it open.
/// `known` is the log last found open there, and becomes the one found now (invariant 1).
std::optional<StoreError> logGoneFromItsPath(const std::filesystem::path& url,
                                             const std::filesystem::path& logFile,
                                             std::optional<FileIdentity>& known);

/// A warning for the program's log.
using Note = std::function<void(const std::string& line)>;
/// Sets aside what must not meet SQLite at `url` (invariant 4), into rescue folders dated `now`:
/// what the load then finds beside the file; an error when something could not be set aside.
Result<write_ahead_log_owner::LeftLog, StoreError> setAsideBeforeOpening(
    const std::filesystem::path& url, Date now, const Note& note);

/// Backs the store `alias` of `db`, the file at `url`, up into `folder` under its file name, and
/// reads the copy back whole: what could not be done is named in `problems`.
void backUp(Database& db, const std::string& alias, const std::filesystem::path& url,
            const std::filesystem::path& folder, std::vector<std::string>& problems);
/// Whether SQLite reads the store `alias` of `db` whole (every page of it).
bool readsWhole(Database& db, const std::string& alias);

}  // namespace platform::store_file_checks
