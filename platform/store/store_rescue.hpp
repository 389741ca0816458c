#pragma once

// What is kept of store files found damaged under the program, and how a later run finds the
// rescue folders it has not told about yet.
//
// A rescue folder lies beside the first store, "<store file name> rescue <UTC date and time>":
//   <store file name>, one per store  the store as the program's open connection read it, its
//                                     file and write-ahead log together: sqlite3 opens it
//   found at the path/                a copy of what each store's path held when the rescue was
//                                     taken (another program's file, or the damaged one), when
//                                     it was a regular file
//   found empty at the path/          an empty file a start found at a store's path, moved here
//   found damaged/                    a store file in which SQLite found damaged pages, moved
//                                     here from its path with its write-ahead log and
//                                     shared-memory files beside it, as they were: sqlite3
//                                     opens it with what its log holds
//   write-ahead log/                  each store's write-ahead log and shared-memory files,
//                                     moved away from beside its path, and beside them, under
//                                     the store's name, the file they were written for when
//                                     another file took its path (its owner link, see
//                                     write_ahead_log_owner.hpp), or a copy of the file at the
//                                     path when which file it was is not known: sqlite3 opens
//                                     the two together
//
// Invariants:
//   1. Each part is taken on its own: one that cannot be taken is named in the problems and never
//      keeps another from being taken.
//   2. Once a rescue was taken, no write-ahead log of the store is left beside its path: no later
//      open folds it into whatever the path names then, and the file at the path stays as it is.
//   3. A later run tells about a rescue folder once: markTold() leaves a mark inside it.
//   4. A store file found damaged is moved, never copied: it leaves its path once, with its
//      logs, so no later start opens it again, and a new store takes the path. What a rescue
//      keeps of it costs a rename whatever the file holds.

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/result.hpp"

namespace platform {

/// What a rescue kept: the folder it made, and what it could not keep.
struct StoreRescue {
  std::filesystem::path folder;
  std::vector<std::string> problems;  // one sentence each, naming the file and why
};

namespace store_rescue {

inline constexpr const char* kFoundAtThePath = "found at the path";
inline constexpr const char* kFoundEmpty = "found empty at the path";
inline constexpr const char* kWriteAheadLog = "write-ahead log";
inline constexpr const char* kFoundDamaged = "found damaged";

/// A new folder beside `store`, "<file name> rescue <UTC date and time of now>", with "-2",
/// "-3", ... appended when the name is taken; why not when it cannot be made.
Result<std::filesystem::path, std::string> makeFolder(const std::filesystem::path& store, Date now);

/// Copies what the path `store` holds into folder/"found at the path" when it is a regular file;
/// anything else there is left as it is and named in `problems`.
void copyWhatThePathHolds(const std::filesystem::path& store, const std::filesystem::path& folder,
                          std::vector<std::string>& problems);

/// Moves the write-ahead log and shared-memory files of `store` from beside its path into
/// folder/"write-ahead log" (invariant 2), with the file they were written for when the path
/// names another now. Connections that have them open keep reading them.
void moveLogsAway(const std::filesystem::path& store, const std::filesystem::path& folder,
                  std::vector<std::string>& problems);

/// Moves the store file at `store` into folder/"found damaged", its write-ahead log and
/// shared-memory files beside it under their own names, and drops the owner link and the record
/// that named it (invariant 4). False, with nothing moved, when the file cannot be moved; a log
/// that cannot follow it is named in `problems`. Connections that have the files open keep
/// reading them.
bool moveDamagedFile(const std::filesystem::path& store, const std::filesystem::path& folder,
                     std::vector<std::string>& problems);

/// A rescue of a log a launch found beside `store` that must not be folded into the file at the
/// path (see write_ahead_log_owner.hpp): a new folder with the log moved into it, never folded
/// in, beside the file it was written for when the owner link keeps another, else, when that
/// file may be the one at the path (`withCopyOfTheFile`), beside a copy of it; why not when the
/// log cannot be moved or the copy made.
Result<std::filesystem::path, std::string> setLeftLogAside(const std::filesystem::path& store,
                                                           Date now, bool withCopyOfTheFile);

/// A rescue of an empty file at `store`, which holds no trip: a new folder with the file moved
/// into "found empty at the path", and the logs beside it moved too; why not when it cannot be
/// moved.
Result<std::filesystem::path, std::string> setEmptyFileAside(const std::filesystem::path& store,
                                                             Date now);

/// The rescue folders beside `store` that no run has told about yet, oldest first.
std::vector<std::filesystem::path> untoldFolders(const std::filesystem::path& store);

/// Marks `folder` as told (invariant 3). False when the mark cannot be written.
bool markTold(const std::filesystem::path& folder);

}  // namespace store_rescue
}  // namespace platform
