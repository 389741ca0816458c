#pragma once

// korvane-watch's command line: parsed into WatchOptions or refused with a message that names the
// bad flag.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/result.hpp"

namespace korvane::watch_peer {

/// A scripted command and the route state to wait for after it.
struct ScriptStep {
  std::string command;
  std::optional<int> expectState;
  bool operator==(const ScriptStep&) const = default;
};

struct WatchOptions {
  std::filesystem::path socket;  // the phone's default unless --socket
  bool paired = true;
  bool installed = true;
  bool reachable = true;
  bool summary = false;
  std::vector<ScriptStep> script;  // --command / --expect-state, in order; empty: read stdin
  double timeoutSeconds = 30;
  bool help = false;
  bool operator==(const WatchOptions&) const = default;
};

struct WatchUsageError {
  std::string message;
};

/// Parses the arguments after the program name.
platform::Result<WatchOptions, WatchUsageError> parseWatchOptions(
    const std::vector<std::string>& arguments);

/// The text --help prints.
std::string watchUsageText();

}  // namespace korvane::watch_peer
