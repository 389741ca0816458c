#pragma once

// Which file a store's write-ahead log was written for. SQLite folds whatever log lies beside a
// path into whatever file the path names when it opens it; nothing in either file ties them
// together, and neither the path nor the inode tells what a file holds: a folder copied with
// `cp -r` or a backup tool gives the same bytes new inodes, a backup copied over the path in
// place keeps the inode with other bytes, and a backup SQLite makes itself (`VACUUM INTO`, its
// backup API) carries the live file's header fields with pages laid out anew. So the tie is
// written where every copy of the folder carries it, and judged by the file's own bytes:
//   - the file's token: a random number in the file's database header (SQLite's application id,
//     bytes 68-71). A store sets a new one before each checkpoint changes what the file holds
//     (store_checkpointer.hpp), so every checkpoint changes the file's first page.
//   - the record beside the file, "." + <store file name> + "-wal-for": the file as it was when
//     its log last started afresh, by facts of its own bytes (FileState): its token, its length
//     in pages and a digest of its first page. A log holds every change since then, and a file
//     changes since only by checkpoints that carry pages of the log into it: so the log folds
//     soundly into a file that is still that one or that one with pages of the log carried in
//     (its first page that one's or one the log holds, its other pages that one's or pages the
//     log holds), and into nothing else.
// The owner link, "." + <store file name> + "-wal-owner", is a hard link to the file that keeps
// its data reachable when another program removes or replaces it at the path, so that a rescue
// keeps it without copying a byte. Only a log left by a build that kept no record is judged by
// it; on a file system without hard links a store goes without it.
// All three, and the log, lie where SQLite keeps the log: beside the file the path resolves to
// through symbolic links (filesOf()), not beside a link that names it.
//
// Invariants:
//   1. A left log belongs to the file at the path only when that file is a whole SQLite
//      database the log can be folded into (its header reads, its page size is the log's, and
//      each page its header counts past the file's end is one the log holds: a checkpoint writes
//      the first page before the pages that lengthen the file, and a kill or a power cut in it
//      leaves the file short of pages SQLite then reads from the log), and
//      a. the record names a state of it: its first page is the state's or a page-1 frame the
//         log holds, it is no shorter than the state, and each page past the state's length is
//         one the log holds (or, in a record a build before the states' facts wrote, a line
//         names its token); or
//      b. there is no record and the file has no token (a log left by a build that kept
//         neither), and no owner link names another file than the one at the path, unless that
//         file holds the same bytes (a folder copied without its hard links). Bytes copied over
//         that build's file in place stay its file to the link: nothing left tells them apart.
//   2. Token 0 stands for none. A record line that names a state by its token alone (written by
//      a build before the states' facts) names no file by 0: only its facts may name a file
//      without a token.
//   3. Anything else at the path does not take the log (a backup SQLite made, a copy taken
//      before the log last started afresh, another store put at the path, a file removed,
//      replaced or cut, no regular file), and a file with a token beside a record that is gone
//      or unreadable cannot be judged: neither it nor the log is changed, and both are kept
//      (store_rescue.hpp).
//   4. The owner link names the file at the path from claim() on, before anything is written,
//      or there is none; release() removes it and the record only once no log is left beside the
//      file.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.hpp"

namespace platform::write_ahead_log_owner {

/// A store file's token; 0 stands for none (invariant 2).
using FileToken = std::uint32_t;

/// A store file as its own bytes tell it, as the record names it.
struct FileState {
  FileToken token = 0;
  /// The file's length in pages; none in a record line a build before the facts wrote.
  std::optional<std::uint32_t> pages;
  std::uint64_t firstPageDigest = 0;  // of its first page, the header with it

  bool operator==(const FileState&) const = default;
};

/// Where SQLite keeps the files of the store at `store`: the path resolved through symbolic
/// links. The log, the record and the owner link lie beside it.
std::filesystem::path filesOf(const std::filesystem::path& store);
/// The write-ahead log and the shared-memory file of the store at `store`, where SQLite keeps
/// them.
std::filesystem::path logPath(const std::filesystem::path& store);
std::filesystem::path sharedMemoryPath(const std::filesystem::path& store);
/// The owner link of the store at `store`.
std::filesystem::path linkPath(const std::filesystem::path& store);
/// The record of the file the log beside `store` was written for.
std::filesystem::path recordPath(const std::filesystem::path& store);

/// What a launch finds beside a store's path.
enum class LeftLog {
  none,           // no log, or one that holds nothing to fold in
  belongs,        // written for the file at the path: SQLite folds it in (a run that was killed)
  doesNotBelong,  // must not meet the file at the path (invariant 3)
  undecided,      // the record of its file is lost: kept apart from the file (invariant 3)
};

/// Whether a log left beside `store` may be folded into the file at the path (invariants 1-3).
/// Reads the files (the log whole, the store's first page); changes nothing.
LeftLog check(const std::filesystem::path& store);

/// The token in the header of the SQLite file at `file`, read from its own bytes; none when it
/// cannot be read or is no SQLite file.
std::optional<FileToken> tokenOf(const std::filesystem::path& file);
/// The state of the SQLite file at `file`, read from its own bytes; none when it cannot be read
/// or is no SQLite file. Only for a file no connection of this process has open: closing the
/// descriptor would drop SQLite's locks on it.
std::optional<FileState> stateOf(const std::filesystem::path& file);
/// The state of an SQLite file of `size` bytes whose first bytes, its first page at least, are
/// `start`; none when they are no SQLite file's.
std::optional<FileState> stateOf(std::string_view start, std::uint64_t size);
/// How many of a store file's first bytes stateOf() needs at most: the largest page.
inline constexpr std::size_t kLargestPageBytes = 65536;

/// The states the record beside `store` names; none when there is no record or it cannot be read.
std::optional<std::vector<FileState>> readRecord(const std::filesystem::path& store);
/// Replaces the record beside `store` with `states`, durably; why not when it cannot.
Result<void, std::string> writeRecord(const std::filesystem::path& store,
                                      const std::vector<FileState>& states);
/// Removes what a write of the record that a kill interrupted left beside `store`.
void removeUnfinishedRecords(const std::filesystem::path& store);

/// Makes the owner link name the file now at `store` (invariant 4); why not when it cannot, and
/// then no owner link is left. Call it before the first write of a run, once any left log was
/// checked.
Result<void, std::string> claim(const std::filesystem::path& store);

/// Removes the owner link and the record of `store` when no log is left beside the file. For the
/// end of a run whose connections are all closed.
void release(const std::filesystem::path& store);

/// Whether the owner link names a file other than the one at the path (removed or replaced):
/// the file the log was written for, kept only by the link.
bool ownsAnotherFile(const std::filesystem::path& store);

}  // namespace platform::write_ahead_log_owner
