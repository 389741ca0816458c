#pragma once

// What korvane-watch does with a typed command, and how it shows what the phone sends.

#include <optional>
#include <string>
#include <string_view>

#include "platform/watch/watch_frame.hpp"

namespace korvane::watch_peer {

struct WatchCommand {
  enum class Kind { send, quit, invalid };
  Kind kind = Kind::invalid;
  platform::watch::WatchFrame frame;  // send
  std::string problem;                // invalid
};

/// One line of input: start, pause, resume, update, stop, stop discard (the watch's command
/// objects, sent as messages), send/userinfo/context/data JSON (raw frames), reachable yes|no,
/// quit.
WatchCommand parseWatchCommand(std::string_view line);

/// One output line for a frame from the phone: "message {...}" (compact JSON), or with `summary`
/// a phone message as "state 1 enough=true distance=2.3km time=1h2m3s".
std::string describeFrame(const platform::watch::WatchFrame& frame, bool summary);

/// The routeState of a phone message, when the frame carries one.
std::optional<int> routeStateOf(const platform::watch::WatchFrame& frame);

}  // namespace korvane::watch_peer
