/*
 * Finds one root folder and derives the standard folders from it. The environment reaches the
 * search as a lookup function, so the same order of choices runs against the real process or a
 * substitute. The root is fixed at construction, and each named folder goes through folder(),
 * which joins and then creates; calling one of these const methods can therefore write to disk,
 * while reading the root does not.
 */
#include "platform/foundation/sandbox.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"

namespace platform {

namespace fs = std::filesystem;

namespace {

/// The value of `name` when it is set to an absolute path.
std::optional<fs::path> absoluteVariable(const Sandbox::EnvironmentLookup& lookup,
                                         const char* name) {
  const char* value = lookup(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  fs::path path(value);
  // A relative value would make the data folder depend on the directory the program was started
  // in.
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

fs::path homeDirectory(const Sandbox::EnvironmentLookup& lookup) {
  if (auto home = absoluteVariable(lookup, "HOME")) return *home;
  // getpwuid returns storage that a later call may overwrite, so the folder is copied into a path
  // here.
  if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
  fatalError("No home folder: set HOME or KORVANE_DATA_DIR");
}

}  // namespace

Sandbox::Sandbox(fs::path dataDirectory) : dataDirectory_(std::move(dataDirectory)) {}

Sandbox Sandbox::fromEnvironment() {
  return Sandbox(dataDirectoryFrom([](const char* name) { return std::getenv(name); }));
}

fs::path Sandbox::dataDirectoryFrom(const EnvironmentLookup& lookup) {
  if (auto explicitFolder = absoluteVariable(lookup, "KORVANE_DATA_DIR")) return *explicitFolder;
  // With XDG_DATA_HOME=/data this gives /data/korvane, whereas KORVANE_DATA_DIR is used exactly as
  // given.
  if (auto dataHome = absoluteVariable(lookup, "XDG_DATA_HOME")) return *dataHome / "korvane";
  return homeDirectory(lookup) / ".local" / "share" / "korvane";
}

fs::path Sandbox::documents() const {
  return folder("Documents");
}

fs::path Sandbox::preferences() const {
  return folder(fs::path("Library") / "Preferences");
}

fs::path Sandbox::caches() const {
  return folder(fs::path("Library") / "Caches");
}

fs::path Sandbox::groupContainer(const std::string& groupId) const {
  // The identifier becomes one folder name: a separator or a dot-only name would escape Group/.
  if (groupId.empty() || groupId == "." || groupId == ".." ||
      groupId.find('/') != std::string::npos) {
    fatalError("Invalid app-group identifier: \"" + groupId + "\"");
  }
  return folder(fs::path("Group") / groupId);
}

fs::path Sandbox::temporary() const {
  return folder("tmp");
}

fs::path Sandbox::folder(const fs::path& relative) const {
  // `relative` must stay relative: joining an absolute path with operator/ would discard
  // dataDirectory_.
  fs::path path = dataDirectory_ / relative;
  files::createDirectories(path);
  return path;
}

}  // namespace platform
