#pragma once

// A new folder for a benchmark's files: in $KORVANE_BENCH_DIR when set (e.g. /dev/shm to leave
// the disk out), else in the system's temporary folder.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace korvane::bench {

inline std::filesystem::path freshFolder() {
  const char* base = std::getenv("KORVANE_BENCH_DIR");
  std::string pattern =
      ((base ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
       "korvane-bench-XXXXXX")
          .string();
  return mkdtemp(pattern.data());
}

}  // namespace korvane::bench
