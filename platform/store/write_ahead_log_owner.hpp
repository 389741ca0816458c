#pragma once

// Which file a store's write-ahead log was written for. SQLite folds whatever log lies beside a
// path into whatever file the path names when it opens it; nothing in either file ties them
// together. So a store marks the file it writes its log for: a hard link to it beside the path,
// "." + <store file name> + "-wal-owner", made before the first write of a run. The link also
// keeps that file's data reachable when another program removes or replaces the file at the
// path, so a rescue can keep it without copying a byte.
//
// Invariants:
//   1. A left log belongs to the file at the path only when the owner link names that very file
//      (device and inode; the link keeps the inode from being reused), and that file is still a
//      whole SQLite database the log can be folded into: its header reads, its page size is the
//      log's, and it is not shorter than its header says. Anything else, and a log without an
//      owner link, belongs to no file at the path.
//   2. The owner link names the file at the path from claim() on, before anything is written;
//      release() removes it only once no log is left beside the path.

#include <filesystem>
#include <string>

namespace platform::write_ahead_log_owner {

/// The owner link of the store at `store`.
std::filesystem::path linkPath(const std::filesystem::path& store);

/// What a launch finds beside a store's path.
enum class LeftLog {
  none,          // no log, or one that holds nothing to fold in
  belongs,       // written for the file at the path: SQLite folds it in (a run that was killed)
  doesNotBelong  // must not meet the file at the path (invariant 1)
};

/// Whether a log left beside `store` may be folded into the file at the path (invariant 1).
/// Reads the files; changes nothing.
LeftLog check(const std::filesystem::path& store);

/// Makes the owner link name the file now at `store` (invariant 2); why not when it cannot.
/// Call it before the first write of a run, once any left log was checked.
std::string claim(const std::filesystem::path& store);

/// Removes the owner link of `store` when no log is left beside the path and the link names the
/// file at the path. For the end of a run whose connections are all closed.
void release(const std::filesystem::path& store);

/// Whether the owner link names a file other than the one at the path (removed or replaced):
/// the file the log was written for, kept only by the link.
bool ownsAnotherFile(const std::filesystem::path& store);

}  // namespace platform::write_ahead_log_owner
