#pragma once

// The ways a user copies a data folder or a file in it: the shell's cp (hard links kept with -a,
// every file copied byte for byte with -r) or mv for a folder, and a file copied over another in
// place, which keeps the other's inode, as `cp backup.sqlite TrackedRoutes.sqlite` does.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace korvane::testing_support {

/// Runs `command` ("cp -a", "cp -r", "mv") from the shell on `from` and `to`, a path that does
/// not exist yet; whether it succeeded.
inline bool copyFolder(const std::string& command, const std::filesystem::path& from,
                       const std::filesystem::path& to) {
  return std::system((command + " '" + from.string() + "' '" + to.string() + "'").c_str()) == 0;
}

/// Writes the bytes of the file `from` over the file at `to`, which stays the same file.
inline void copyOverInPlace(const std::filesystem::path& from, const std::filesystem::path& to) {
  std::ifstream in(from, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::ofstream(to, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace korvane::testing_support
