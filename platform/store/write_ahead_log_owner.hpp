#pragma once

// Which file a store's write-ahead log was written for. SQLite folds whatever log lies beside a
// path into whatever file the path names when it opens it; nothing in either file ties them
// together, and neither the path nor the inode tells what a file holds: a folder copied with
// `cp -r` or a backup tool gives the same bytes new inodes, and a backup copied over the path in
// place keeps the inode with other bytes. So the tie is written where every copy of the folder
// carries it, and judged by what the file holds:
//   - the file's token: a random number in the file's database header (SQLite's application id,
//     bytes 68-71), always read from the file's own bytes, never through its log. A store sets a
//     new one before each checkpoint changes what the file holds (store_checkpointer.hpp). A
//     file without one (0) was never written by this program: an older build's, or another's.
//   - the record beside the path, "." + <store file name> + "-wal-for": the tokens the file held
//     since its log last started afresh. A log holds every change since then, so it folds
//     soundly into the file in any of those states, and into nothing else.
// The owner link, "." + <store file name> + "-wal-owner", is a hard link to the file that keeps
// its data reachable when another program removes or replaces it at the path, so that a rescue
// keeps it without copying a byte. It decides nothing: on a file system without hard links a
// store only goes without it.
//
// Invariants:
//   1. A left log belongs to the file at the path only when that file is a whole SQLite
//      database the log can be folded into (its header reads, its page size is the log's, and it
//      is not shorter than its header says), and the record names the file's token, or there is
//      neither a record nor a token (a log left by a build that kept neither: it can belong to
//      nothing but the file that build left).
//   2. Anything else at the path does not take the log (a backup or another store copied over
//      it, a file removed, replaced or cut): a file whose token the record does not name, a file
//      without a token beside a record, no regular file.
//   3. A file with a token beside a record that is gone or unreadable cannot be judged: neither
//      it nor the log is changed, and both are kept (store_rescue.hpp).
//   4. The owner link names the file at the path from claim() on, before anything is written,
//      or there is none; release() removes it and the record only once no log is left beside the
//      path.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/result.hpp"

namespace platform::write_ahead_log_owner {

/// A store file's token; 0 stands for none.
using FileToken = std::uint32_t;

/// The owner link of the store at `store`.
std::filesystem::path linkPath(const std::filesystem::path& store);
/// The record of the tokens the log beside `store` may be folded into.
std::filesystem::path recordPath(const std::filesystem::path& store);

/// What a launch finds beside a store's path.
enum class LeftLog {
  none,           // no log, or one that holds nothing to fold in
  belongs,        // written for the file at the path: SQLite folds it in (a run that was killed)
  doesNotBelong,  // must not meet the file at the path (invariant 2)
  undecided,      // the record of its file is lost: kept apart from the file (invariant 3)
};

/// Whether a log left beside `store` may be folded into the file at the path (invariants 1-3).
/// Reads the files; changes nothing.
LeftLog check(const std::filesystem::path& store);

/// The token in the header of the SQLite file at `file`, read from its own bytes; none when it
/// cannot be read or is no SQLite file.
std::optional<FileToken> tokenOf(const std::filesystem::path& file);

/// The tokens the record beside `store` names; none when there is no record or it cannot be read.
std::optional<std::vector<FileToken>> readRecord(const std::filesystem::path& store);
/// Replaces the record beside `store` with `tokens`, durably; why not when it cannot.
Result<void, std::string> writeRecord(const std::filesystem::path& store,
                                      const std::vector<FileToken>& tokens);

/// Makes the owner link name the file now at `store` (invariant 4); why not when it cannot, and
/// then no owner link is left. Call it before the first write of a run, once any left log was
/// checked.
Result<void, std::string> claim(const std::filesystem::path& store);

/// Removes the owner link and the record of `store` when no log is left beside the path. For the
/// end of a run whose connections are all closed.
void release(const std::filesystem::path& store);

/// Whether the owner link names a file other than the one at the path (removed or replaced):
/// the file the log was written for, kept only by the link.
bool ownsAnotherFile(const std::filesystem::path& store);

}  // namespace platform::write_ahead_log_owner
