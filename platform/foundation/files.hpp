#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/result.hpp"

/// Small file operations the app needs, none of which throws: each reports failure through its
/// result, so callers decide whether a failure matters.
namespace platform::files {

using Path = std::filesystem::path;

/// Whether anything (file, folder, link target) is at `path`.
bool exists(const Path& path);

/// Whether `path` is a folder.
bool isDirectory(const Path& path);

/// Size in bytes of the regular file at `path`; nothing when there is no such file.
std::optional<std::uintmax_t> size(const Path& path);

/// The entries of the folder at `path` (full paths, sorted by name); empty when it cannot be read.
std::vector<Path> list(const Path& path);

/// Creates the folder and any missing parents. True when the folder exists afterwards. Below a
/// live CreationAnchor's root it makes only the folders below that root, one level at a time, so
/// a root found gone stays gone.
bool createDirectories(const Path& path);

/// While this object lives, createDirectories() never makes `root` or a folder above it again:
/// a folder below `root` is made only while `root` is there. The app holds one for its data
/// folder once it has made it at launch, so that no writer brings back a data folder the user
/// renamed or removed mid-run.
class CreationAnchor {
 public:
  explicit CreationAnchor(Path root);
  ~CreationAnchor();
  CreationAnchor(const CreationAnchor&) = delete;
  CreationAnchor& operator=(const CreationAnchor&) = delete;

 private:
  Path root_;
};

/// Removes the file or the folder with everything inside it. True when something was there and is
/// gone now; false when nothing was there or it could not be removed.
bool remove(const Path& path);

/// Renames `from` to `to` (same file system), replacing `to`. True on success.
bool move(const Path& from, const Path& to);

/// How hard a whole-file replacement works to survive a power loss.
enum class Durability {
  /// The file and its folder are fsynced: the new content survives a power loss once written.
  synced,
  /// Nothing is synced: readers still see an old or a new file, never half of one, but a power
  /// loss may bring back the old one (or an empty one). For files derived from data kept
  /// elsewhere and rebuilt from it, written too often to pay a disk flush each time.
  unsynced,
};

/// Replaces the file at `path` with `bytes` so that a reader (or a crash) sees either the old or
/// the new content, never a mix: a temporary file in the same folder is written, renamed over
/// `path`; `synced` fsyncs the temporary before the rename and the folder after it, so the new
/// content survives a power loss too. False (and `path` untouched) when any step fails. `mode` is
/// the new file's permissions (before the umask).
bool writeAtomically(const Path& path, std::string_view bytes, unsigned mode = 0666,
                     Durability durability = Durability::synced);

/// Creates a new, empty folder with a unique name starting with `prefix` in the system's temporary
/// folder; nothing on failure. The caller removes it.
std::optional<Path> makeTemporaryDirectory(std::string_view prefix);

/// A fresh folder from makeTemporaryDirectory, removed with everything in it when this object goes.
/// For tests and scratch work; stops the program when no folder can be made.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(std::string_view prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const Path& path() const { return path_; }

 private:
  Path path_;
};

/// Bytes a whole-file read takes at most unless its caller names its own limit: far more than
/// any file the app reads whole, far less than the memory a stream that never ends would take.
inline constexpr std::uint64_t kDefaultMaxReadBytes = 256ull << 20;

/// Why a file could not be opened or read, worded to follow its path in a message
/// ("<path>: it is a FIFO, not a regular file").
struct ReadError {
  int errorNumber = 0;  // errno: ENOENT when nothing is there, EFBIG above the size limit,
                        // EISDIR for a folder, EINVAL for anything else that is not a regular file
  std::string description;  // "cannot open it: <reason>", "the file is larger than 4 MiB", ...
};

/// The ReadError for an errno met while reading a file limited to `maxBytes`: "the file is
/// larger than <limit>" for EFBIG, "cannot read it: <reason>" otherwise.
ReadError readError(int errorNumber, std::uint64_t maxBytes);

/// Succeeds when `path` (links followed) is a regular file of at most `maxBytes`. For readers
/// that hand the path to a library which opens it itself (SQLite): stat() cannot block on a
/// FIFO where open() would.
Result<void, ReadError> checkRegularFile(
    const Path& path, std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

/// The whole content of the regular file at `path`; nothing when it cannot be read, is not a
/// regular file (a FIFO would block, a device may never end) or holds more than `maxBytes`
/// (errno is then ReadError::errorNumber: EINVAL, EISDIR, EFBIG, ...).
std::optional<std::string> read(const Path& path, std::uint64_t maxBytes = kDefaultMaxReadBytes);

/// A regular file read front to back in pieces, so that a reader of long files keeps only what
/// it needs, with a bound on the bytes it reads. Anything but a regular file is refused when
/// opened, so that no reader of outside input waits for a FIFO's writer or reads a device that
/// never ends; a file above the bound is refused then too, unread.
class FileReader {
 public:
  /// Opens the regular file at `path` for reading, or says why not: missing, unreadable, not a
  /// regular file, or larger than `maxBytes`. Never blocks.
  static Result<FileReader, ReadError> open(const Path& path, std::uint64_t maxBytes);

  FileReader(FileReader&& other) noexcept;
  FileReader& operator=(FileReader&& other) noexcept;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  ~FileReader();

  /// The next bytes, at most `buffer.size()`: their count, 0 at the end of the file, or -1 on a
  /// failure (errno says why; EFBIG once the file turns out to hold more than maxBytes).
  std::ptrdiff_t read(std::span<char> buffer);

  /// The first `count` bytes not read yet (fewer at the end of the file), without consuming
  /// them: read() returns them next. A failure while peeking is reported by the next read().
  std::string_view peek(std::size_t count);

  /// Everything not read yet, or why it could not be read.
  Result<std::string, ReadError> readToEnd();

  /// The file's status when it was opened (its identity, size and modification time).
  const struct stat& status() const { return status_; }

 private:
  FileReader(int fd, std::uint64_t maxBytes, const struct stat& status)
      : fd_(fd), maxBytes_(maxBytes), status_(status) {}
  std::ptrdiff_t readFromFile(std::span<char> buffer);

  int fd_ = -1;
  std::uint64_t maxBytes_;
  struct stat status_ {};
  std::uint64_t bytesTaken_ = 0;  // taken from the descriptor so far (never above maxBytes_)
  std::string peeked_;            // taken from the descriptor, not yet handed out by read()
  int peekError_ = 0;             // errno of a failure met while peeking; 0 when none
  bool overLimit_ = false;        // the file turned out to hold more than maxBytes_
};

}  // namespace platform::files
