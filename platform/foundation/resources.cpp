#include "platform/foundation/resources.hpp"

#include <cstdlib>
#include <optional>
#include <system_error>

namespace platform {
namespace {

namespace fs = std::filesystem;

// A resources folder is recognised by its localisation table, so an unrelated "resources" folder
// above a build tree is not taken by mistake.
bool isResourcesFolder(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / "localizable.json", error);
}

std::optional<fs::path> besideExecutable() {
  std::error_code error;
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  // The program sits at most a few folders below the tree that holds resources/ (build/tests/...).
  constexpr int kLevels = 6;
  fs::path folder = executable.parent_path();
  for (int level = 0; level < kLevels && !folder.empty(); ++level) {
    if (isResourcesFolder(folder / "resources")) return folder / "resources";
    if (folder == folder.parent_path()) break;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

}  // namespace

fs::path resourcesDirectory() {
  if (const char* fromEnvironment = std::getenv("KORVANE_RESOURCES");
      fromEnvironment != nullptr && *fromEnvironment != '\0') {
    return fs::path(fromEnvironment);
  }
  if (auto found = besideExecutable()) return *found;
#ifdef KORVANE_DEFAULT_RESOURCES
  return fs::path(KORVANE_DEFAULT_RESOURCES);
#else
  return fs::path("resources");
#endif
}

fs::path resourcePath(const fs::path& name) {
  return resourcesDirectory() / name;
}

}  // namespace platform
