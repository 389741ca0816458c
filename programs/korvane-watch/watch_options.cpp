#include "programs/korvane-watch/watch_options.hpp"

#include <charconv>
#include <cmath>

#include "platform/watch/socket_watch_session.hpp"

namespace korvane::watch_peer {

namespace {

std::optional<int> parseRouteState(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 2) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> parseSeconds(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::variant<WatchOptions, WatchUsageError> parseWatchOptions(
    const std::vector<std::string>& arguments) {
  WatchOptions options;
  options.socket = platform::watch::SocketWatchSession::defaultSocketPath();
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    if (flag == "--not-paired") {
      options.paired = false;
    } else if (flag == "--not-installed") {
      options.installed = false;
    } else if (flag == "--unreachable") {
      options.reachable = false;
    } else if (flag == "--summary") {
      options.summary = true;
    } else if (flag == "--help" || flag == "-h") {
      options.help = true;
    } else if (flag == "--socket") {
      auto path = value();
      if (!path || path->empty()) return WatchUsageError{"--socket needs a path"};
      options.socket = *path;
    } else if (flag == "--command") {
      auto command = value();
      if (!command || command->empty()) return WatchUsageError{"--command needs a command"};
      options.script.push_back({*command, std::nullopt});
    } else if (flag == "--expect-state") {
      auto text = value();
      auto state = text ? parseRouteState(*text) : std::nullopt;
      if (!state) return WatchUsageError{"--expect-state needs 0, 1 or 2"};
      if (options.script.empty() || options.script.back().expectState) {
        return WatchUsageError{"--expect-state follows a --command"};
      }
      options.script.back().expectState = state;
    } else if (flag == "--timeout") {
      auto text = value();
      auto seconds = text ? parseSeconds(*text) : std::nullopt;
      if (!seconds) return WatchUsageError{"--timeout needs a positive number of seconds"};
      options.timeoutSeconds = *seconds;
    } else {
      return WatchUsageError{"unknown flag " + flag};
    }
  }
  return options;
}

std::string watchUsageText() {
  return R"(usage: korvane-watch [flags]
Plays the watch for a korvane host started with --watch.

  --socket PATH        the phone's watch socket (default: beside its request socket)
  --not-paired         announce a watch that is not paired
  --not-installed      announce a watch without the app
  --unreachable        announce a watch app that cannot be reached
  --summary            print phone messages as short state lines
  --command C          run C (as typed on standard input); repeatable, run in order
  --expect-state N     after the --command before it, wait for a message with routeState N
  --timeout S          seconds to wait for each expected state (default 30)

Commands: start, pause, resume, update, stop, stop discard, send JSON, userinfo JSON,
context JSON, data JSON, reachable yes|no, quit.
Exit codes: 0 done, 1 an expected state did not come, 2 usage, 3 cannot connect or refused.
)";
}

}  // namespace korvane::watch_peer
