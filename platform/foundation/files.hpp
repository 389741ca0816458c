#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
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
/// False (and `path` untouched) when any step fails.
bool writeAtomically(const Path& path, std::string_view bytes);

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

/// The whole content of the file at `path`; nothing when it cannot be read.
std::optional<std::string> read(const Path& path);

}  // namespace platform::files
