/*
 * Fills WatchOptions by running the arguments through one static table, where each row joins a
 * flag to its help text and a parser that writes into the options. Commands are appended to a
 * script and an expected state is attached to the last step there, so the order of the arguments
 * carries meaning. A parser reports a bad value as text, which reaches the caller as a
 * WatchUsageError. The usage text prints the same table.
 */
#include "programs/korvane-watch/watch_options.hpp"

#include <charconv>
#include <cmath>

#include "platform/foundation/option_table.hpp"
#include "platform/watch/socket_watch_session.hpp"

namespace korvane::watch_peer {

namespace {

using platform::options::EmptyValue;
using platform::options::FlagResult;
using platform::options::storeInto;
using platform::options::storeValue;

// The whole text must be used up: "2" gives 2, while "1x" stops early and is refused, as are "",
// "-1" and "3".
std::optional<int> parseRouteState(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > 2) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> parseWatchSeconds(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars reads "inf" and "nan" as doubles, hence the isfinite test. "0.5" passes; "0" and
  // "-5" do not.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value) ||
      value <= 0) {
    return std::nullopt;
  }
  return value;
}

// Both texts also serve as the .missing text of their rows, so an absent value and a bad one are
// reported in the same words.
constexpr const char* kWatchStateWanted = "--expect-state needs 0, 1 or 2";
constexpr const char* kWatchSecondsWanted = "--timeout needs a positive number of seconds";

FlagResult parseWatchExpectedState(WatchOptions& options, const std::string& value) {
  const auto state = parseRouteState(value);
  if (!state) return std::string(kWatchStateWanted);
  // The empty test must come first, as back() on an empty vector is undefined. A step takes one
  // state: in "--command start --expect-state 1 --expect-state 2" the second state is refused.
  if (options.script.empty() || options.script.back().expectState) {
    return std::string("--expect-state follows a --command");
  }
  options.script.back().expectState = state;
  // An empty FlagResult reports success; a string is the problem to show.
  return {};
}

FlagResult parseWatchTimeout(WatchOptions& options, const std::string& value) {
  const auto seconds = parseWatchSeconds(value);
  if (!seconds) return std::string(kWatchSecondsWanted);
  options.timeoutSeconds = *seconds;
  return {};
}

/// korvane-watch's flags, one row each, in the order --help lists them.
const platform::options::OptionTable<WatchOptions>& watchFlags() {
  // Built on the first call and kept until the process ends, so the returned reference stays
  // valid. Designated initializers must follow the declaration order of the row's members, or the
  // table does not compile.
  static const platform::options::OptionTable<WatchOptions> table({
      {.name = "--socket",
       .argument = "PATH",
       .help = "the phone's watch socket (default: beside its request socket)",
       .parse = storeInto(&WatchOptions::socket),
       .empty = EmptyValue::missing,
       .missing = "--socket needs a path"},
      {.name = "--not-paired",
       .help = "announce a watch that is not paired",
       .parse = storeValue(&WatchOptions::paired, false)},
      {.name = "--not-installed",
       .help = "announce a watch without the app",
       .parse = storeValue(&WatchOptions::installed, false)},
      {.name = "--unreachable",
       .help = "announce a watch app that cannot be reached",
       .parse = storeValue(&WatchOptions::reachable, false)},
      {.name = "--summary",
       .help = "print phone messages as short state lines",
       .parse = storeValue(&WatchOptions::summary, true)},
      {.name = "--command",
       .argument = "C",
       .help = "run C (as typed on standard input); repeatable, run in order",
       .parse = [](WatchOptions& options, const std::string& value) -> FlagResult {
         // The step starts without an expected state; an --expect-state that comes next fills it
         // in. The command text itself is not checked here.
         options.script.push_back({value, std::nullopt});
         return {};
       },
       .empty = EmptyValue::missing,
       .missing = "--command needs a command"},
      {.name = "--expect-state",
       .argument = "N",
       .help = "ask for the phone's answer to the --command before it and wait for it,\n"
               "then for a message with routeState N (that answer or a later one)",
       .parse = parseWatchExpectedState,
       .missing = kWatchStateWanted},
      {.name = "--timeout",
       .argument = "S",
       .help = "seconds to wait for each expected state (default 30)",
       .parse = parseWatchTimeout,
       .missing = kWatchSecondsWanted},
      {.name = "--help",
       .help = "print this text",
       .parse = storeValue(&WatchOptions::help, true),
       .alias = "-h"},
  });
  return table;
}

}  // namespace

platform::Result<WatchOptions, WatchUsageError> parseWatchOptions(
    const std::vector<std::string>& arguments) {
  using Kind = platform::options::OptionError::Kind;
  WatchOptions options;
  // Set before parsing, so that --socket can overwrite it.
  options.socket = platform::watch::SocketWatchSession::defaultSocketPath();
  if (auto parsed = watchFlags().parse(arguments, options); !parsed.ok()) {
    const auto& error = parsed.error();
    // Only this kind gets its wording here; the other errors pass on the message they carry.
    if (error.kind == Kind::unknownFlag) return WatchUsageError{"unknown flag " + error.flag};
    return WatchUsageError{error.message};
  }
  return options;
}

std::string watchUsageText() {
  return "usage: korvane-watch [flags]\n"
         "Plays the watch for a korvane host started with --watch.\n"
         "\n" +
         watchFlags().help(23) +
         R"(
Commands: start, pause, resume, update, stop, stop discard, send JSON, userinfo JSON,
context JSON, data JSON, reachable yes|no, quit.
Exit codes: 0 done, 1 an expected state did not come, 2 usage, 3 cannot connect or refused.
)";
}

}  // namespace korvane::watch_peer
