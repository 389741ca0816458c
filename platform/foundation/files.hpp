#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

/// Creates the folder and any missing parents. True when the folder exists afterwards.
bool createDirectories(const Path& path);

/// Removes the file or the folder with everything inside it. True when something was there and is
/// gone now; false when nothing was there or it could not be removed.
bool remove(const Path& path);

/// Renames `from` to `to` (same file system), replacing `to`. True on success.
bool move(const Path& from, const Path& to);

/// Replaces the file at `path` with `bytes` so that a reader (or a crash) sees either the old or
/// the new content, never a mix: a temporary file in the same folder is written and fsynced,
/// renamed over `path`, then the folder is fsynced so the rename itself survives a power loss.
/// False (and `path` untouched) when any step fails. `mode` is the new file's permissions
/// (before the umask).
bool writeAtomically(const Path& path, std::string_view bytes, unsigned mode = 0666);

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

/// The whole content of the file at `path`; nothing when it cannot be read or holds more than
/// `maxBytes` (errno is then EFBIG: /dev/zero, say, is refused instead of filling the memory).
std::optional<std::string> read(const Path& path, std::uint64_t maxBytes = kDefaultMaxReadBytes);

/// A file read front to back in pieces, so that a reader of long files keeps only what it needs,
/// with a bound on the bytes it reads so that a stream that never ends ends all the same.
/// Reads pipes and devices as well as regular files.
class FileReader {
 public:
  /// Opens `path` for reading; nothing when it cannot be opened (errno says why).
  static std::optional<FileReader> open(const Path& path, std::uint64_t maxBytes);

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

 private:
  FileReader(int fd, std::uint64_t maxBytes) : fd_(fd), maxBytes_(maxBytes) {}
  std::ptrdiff_t readFromFile(std::span<char> buffer);

  int fd_ = -1;
  std::uint64_t maxBytes_;
  std::uint64_t bytesTaken_ = 0;  // taken from the descriptor so far (never above maxBytes_)
  std::string peeked_;            // taken from the descriptor, not yet handed out by read()
  int peekError_ = 0;             // errno of a failure met while peeking; 0 when none
  bool overLimit_ = false;        // the file turned out to hold more than maxBytes_
};

}  // namespace platform::files
