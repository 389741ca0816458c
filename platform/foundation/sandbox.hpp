#pragma once

#include <filesystem>
#include <functional>
#include <string>

namespace platform {

/// The program's data folder and the standard folders inside it:
///
///   <data>/Documents/            the user's documents (trip stores, log file, previews)
///   <data>/Library/Preferences/  one JSON file per user-defaults domain
///   <data>/Library/Caches/       data the program can fetch or make again (map tiles)
///   <data>/Group/<groupId>/      a container shared with the other programs of an app group
///   <data>/tmp/                  files made to be handed on (reports to share); the app
///                                removes what it leaves there
///
/// A Sandbox is a plain value passed to whoever needs a folder; nothing reaches it globally.
/// Each accessor creates its folder (with parents) on first use, so a fresh data folder needs
/// no set-up step; under a files::CreationAnchor on the data folder, only while it is there.
class Sandbox {
 public:
  /// Looks up one environment variable; nullptr when unset.
  using EnvironmentLookup = std::function<const char*(const char*)>;

  explicit Sandbox(std::filesystem::path dataDirectory);

  /// The data folder named by the environment (see `dataDirectoryFrom`).
  static Sandbox fromEnvironment();

  /// Where the data folder is: `KORVANE_DATA_DIR`, else `$XDG_DATA_HOME/korvane`, else
  /// `$HOME/.local/share/korvane` (the home folder from the password database when HOME is unset).
  /// Empty and relative values are ignored, as the XDG base-directory rules ask.
  static std::filesystem::path dataDirectoryFrom(const EnvironmentLookup& lookup);

  const std::filesystem::path& dataDirectory() const { return dataDirectory_; }
  std::filesystem::path documents() const;
  std::filesystem::path preferences() const;
  std::filesystem::path caches() const;
  std::filesystem::path groupContainer(const std::string& groupId) const;
  std::filesystem::path temporary() const;

 private:
  std::filesystem::path folder(const std::filesystem::path& relative) const;

  std::filesystem::path dataDirectory_;
};

}  // namespace platform
