#pragma once

// The version of the phone system the programs behave as: 17.0 unless KORVANE_SYSTEM_VERSION
// names another ("16", "15.4"), so tests and demos reach the branches older systems take. A host
// flag sets the variable for its own process; every program of a run reads the same value.

#include <functional>
#include <optional>
#include <string_view>

namespace platform {

struct SystemVersion {
  int major = 17;
  int minor = 0;

  static constexpr SystemVersion defaultVersion() { return SystemVersion{17, 0}; }
  /// "17", "16.4"; nothing for anything else (signs, blanks, a third part, letters).
  static std::optional<SystemVersion> parse(std::string_view text);
  /// The version named by KORVANE_SYSTEM_VERSION through `lookup`, else the default (a value
  /// that does not parse is ignored).
  static SystemVersion current(const std::function<const char*(const char*)>& lookup);
  /// current() read from the process's environment.
  static SystemVersion current();

  bool atLeast(int wantedMajor, int wantedMinor = 0) const {
    return major > wantedMajor || (major == wantedMajor && minor >= wantedMinor);
  }
  auto operator<=>(const SystemVersion&) const = default;
};

}  // namespace platform
