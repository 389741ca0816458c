#pragma once

// The ways a folder goes from under a running program: renamed elsewhere on the same file
// system, or removed with everything in it.

#include <filesystem>

#include "platform/foundation/files.hpp"

namespace korvane::testing_support {

struct FolderRemoval {
  const char* what;
  /// Takes `folder` away; `elsewhere` is a free path beside it for a rename. True when done.
  bool (*takeAway)(const std::filesystem::path& folder, const std::filesystem::path& elsewhere);
};

inline constexpr FolderRemoval kFolderRemovals[] = {
    {"renamed",
     [](const std::filesystem::path& folder, const std::filesystem::path& elsewhere) {
       return platform::files::move(folder, elsewhere);
     }},
    {"removed", [](const std::filesystem::path& folder,
                   const std::filesystem::path&) { return platform::files::remove(folder); }},
};

}  // namespace korvane::testing_support
