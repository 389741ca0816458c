/*
 * Turns the host's command line into HostOptions through one static table, whose rows hold a flag,
 * its help and the parser that writes its value. Simple rows store straight into a member; the
 * others check the value first and return a message when they refuse it. Requests, steps and
 * answers are appended in command-line order, and a delivery time attaches to the request before
 * it, so the order of flags matters. After the table has run, the one rule that spans two flags is
 * checked. The usage text prints the same table between its fixed parts.
 */
#include "programs/korvane/host_options.hpp"

#include <algorithm>

#include "platform/foundation/locale.hpp"
#include "platform/foundation/option_table.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/foundation/time_zone.hpp"

namespace korvane::host {

namespace {

using platform::options::EmptyValue;
using platform::options::Flag;
using platform::options::FlagResult;
using platform::options::storeInto;
using platform::options::storeValue;

// The lane text after the step list is indented with literal spaces to this column, so a change
// here needs the same change in kHostStepLanes.
constexpr std::size_t kHostHelpColumn = 25;

/// local@domain in printable ASCII, without spaces, brackets, quotes or a second "@": an address
/// that goes into the From header as it is.
bool isMailAddress(std::string_view text) {
  const auto at = text.find('@');
  // Both sides of the "@" need at least one character: "@example.org" fails on the first test,
  // "rider" on the second and "rider@" on the third.
  if (at == 0 || at == std::string_view::npos || at + 1 >= text.size()) return false;
  // The second search starts just past the first "@", so "a@b@c" is refused. An address of 254
  // characters still passes, one of 255 does not.
  if (text.find('@', at + 1) != std::string_view::npos || text.size() > 254) return false;
  // The colon and square brackets are in this set, so a domain written as a bracketed address
  // literal is refused as well.
  constexpr std::string_view kSpecials = "<>()[]\\,;:\"";
  return std::none_of(text.begin(), text.end(), [&](char c) {
    // Works whether char is signed or not: a byte above 0x7f is negative when signed and caught by
    // the first test, and caught by the second when unsigned. The first test also refuses tabs and
    // line breaks, which would break up the header line.
    return c <= ' ' || c >= 0x7f || kSpecials.find(c) != std::string_view::npos;
  });
}

/// A request flag's parser: the request comes in command-line order.
auto hostRequestOf(OutsideRequest::Kind kind) {
  // The kind is captured by value because the parser lives on in the table after this function has
  // returned.
  return [kind](HostOptions& options, const std::string& value) -> FlagResult {
    // All kinds share one list, so "--open-url U --quick-action T" keeps U ahead of T. The time
    // starts empty, which means right after launch; a following --at fills it in.
    options.requests.push_back({kind, value, std::nullopt});
    return {};
  };
}

// Returns the problem, or nothing when the value is good. The seconds come back through the
// reference, and callers may dereference them only when no problem was returned; on failure they
// are left empty.
std::optional<std::string> hostSecondsProblem(const std::string& flag, const std::string& value,
                                              std::optional<double>& seconds) {
  seconds = parseRunSeconds(value);
  if (seconds) return std::nullopt;
  // The flag is passed in so that the callers share one wording: "--at x" gives "--at takes
  // seconds (", then the range, then "), not 'x'".
  return flag + " takes seconds (" + kRunSecondsRange + "), not '" + value + "'";
}

FlagResult parseHostDevice(HostOptions& options, const std::string& value) {
  // The match is exact, so "Phone" or an empty value is refused. A new device needs its name here,
  // in the message below and in the row's argument text.
  if (value != "phone" && value != "phone-classic" && value != "tablet") {
    return "unknown device '" + value + "' (expected phone, phone-classic or tablet)";
  }
  options.device = value;
  return {};
}

FlagResult parseHostAppearance(HostOptions& options, const std::string& value) {
  if (value != "light" && value != "dark") {
    return "unknown appearance '" + value + "' (expected light or dark)";
  }
  // Only two values get this far, so anything but "dark" means light. A later --appearance
  // replaces an earlier one.
  options.darkAppearance = value == "dark";
  return {};
}

FlagResult parseHostLocale(HostOptions& options, const std::string& value) {
  // The Locale is built only for this check and then dropped; the options keep the identifier as
  // typed.
  if (!platform::Locale(value).isKnown()) {
    return "unknown locale '" + value + "' (expected e.g. en_US or de_DE)";
  }
  options.locale = value;
  return {};
}

FlagResult parseHostTimeZone(HostOptions& options, const std::string& value) {
  // As with the locale, the identifier is stored and not the zone object, so whoever uses the
  // option builds its own.
  if (!platform::TimeZone(value).isKnown()) {
    return "unknown time zone '" + value + "' (expected e.g. Europe/Berlin or UTC)";
  }
  options.timeZone = value;
  return {};
}

FlagResult parseHostSpeed(HostOptions& options, const std::string& value) {
  if (value == "max") {
    // An empty speed stands for max. It is assigned explicitly so that "--speed 2 --speed max"
    // ends as max instead of keeping the 2.
    options.speed = std::nullopt;
    return {};
  }
  const auto speed = parseNumber(value);
  // The empty test comes first, since an unreadable value has no number to compare. "0.5" is
  // accepted and runs app time at half of real time, while "0" and "-1" are refused.
  if (!speed || *speed <= 0) return "--speed takes a positive number or max, not '" + value + "'";
  options.speed = *speed;
  return {};
}

FlagResult parseHostAt(HostOptions& options, const std::string& value) {
  std::optional<double> seconds;
  // The value is checked before the position, so "--at x" with no request in front of it is
  // reported as a bad number of seconds.
  if (auto problem = hostSecondsProblem("--at", value, seconds)) return *problem;
  // The empty test guards back(), which is undefined on an empty vector. A request takes one time:
  // in "--open-url U --at 5 --at 9" the 9 is refused rather than replacing the 5.
  if (options.requests.empty() || options.requests.back().at) {
    return std::string(
        "--at must follow --open-url, --quick-action, --user-activity or --app-intent");
  }
  // Only the last request is timed: "--open-url A --open-url B --at 5" delivers B at 5 seconds and
  // leaves A to come right after launch.
  options.requests.back().at = *seconds;
  return {};
}

FlagResult parseHostReplayFrom(HostOptions& options, const std::string& value) {
  std::optional<double> seconds;
  // With no problem returned the seconds are set, so the dereference below is valid. Whether a
  // replay file was named is not asked here, as --replay may still follow.
  if (auto problem = hostSecondsProblem("--replay-from", value, seconds)) return *problem;
  options.replayFrom = *seconds;
  return {};
}

FlagResult parseHostRunFor(HostOptions& options, const std::string& value) {
  std::optional<double> seconds;
  if (auto problem = hostSecondsProblem("--run-for", value, seconds)) return *problem;
  // Unlike --at, this may be repeated, and the last value counts.
  options.runFor = *seconds;
  return {};
}

FlagResult parseHostStep(HostOptions& options, const std::string& value) {
  auto step = parseStep(value);
  // The step's own parser supplies the reason; the typed value is put in front, so that the bad
  // one can be found among many --step flags.
  if (!step.ok()) return "--step " + value + ": " + step.error();
  // Steps stay in command-line order here, whatever their times: one at 5 seconds given before one
  // at 2 seconds remains first in the list. Moving the Result lets its value be moved out instead
  // of copied.
  options.steps.push_back(std::move(step).value());
  return {};
}

FlagResult parseHostMailFrom(HostOptions& options, const std::string& value) {
  // Only the form of the address is checked here. That it needs --mail-outbox is checked after all
  // flags are read, because that flag may come later.
  if (!isMailAddress(value)) {
    return "--mail-from takes an address such as rider@example.org, not '" + value + "'";
  }
  options.mailFrom = value;
  return {};
}

FlagResult parseHostSystemVersion(HostOptions& options, const std::string& value) {
  // The parsed version serves as a yes or no and is dropped; the option keeps the text.
  if (!platform::SystemVersion::parse(value)) {
    return "--system-version takes N or N.M, such as 16.4, not '" + value + "'";
  }
  options.systemVersion = value;
  return {};
}

FlagResult parseHostWatchSocket(HostOptions& options, const std::string& value) {
  // Setting both makes --watch unnecessary next to this flag. Giving --watch as well, before or
  // after, only sets the same true again and leaves the path alone.
  options.watch = true;
  options.watchSocket = value;
  return {};
}

/// What runs after the steps' own list in the --step row.
constexpr const char* kHostStepLanes =
    "                         Steps of one lane (the screen's, the alerts', the requests') run\n"
    "                         in order; one that finds nothing to act on (or a view covered by an\n"
    "                         alert or another screen) waits until a later step of its lane falls\n"
    "                         due, and then fails the run, as does a step that never ran (a run\n"
    "                         stopped by SIGTERM or SIGINT only names those). The flags above\n"
    "                         that deliver requests and answers are steps too.\n";

/// The host's flags, one row each, in the order --help lists them.
const platform::options::OptionTable<HostOptions>& hostFlags() {
  using Kind = OutsideRequest::Kind;
  // Built on the first call, which is also when the step kinds' text is put together, and kept
  // until the process ends, so the returned reference stays valid. In a new row the designated
  // initializers must follow the declaration order of the row's members, or the table does not
  // compile. A row's place here is its place in the help.
  static const platform::options::OptionTable<HostOptions> table({
      {.name = "--device",
       .argument = "phone|phone-classic|tablet",
       .help = "device profile (default phone)",
       .parse = parseHostDevice},
      {.name = "--appearance",
       .argument = "light|dark",
       .help = "the system's interface style (default light)",
       .parse = parseHostAppearance},
      {.name = "--data-dir",
       .argument = "DIR",
       .help = "the app's data folder (default $KORVANE_DATA_DIR, else\n"
               "$XDG_DATA_HOME/korvane)",
       .parse = storeInto(&HostOptions::dataDir),
       .empty = EmptyValue::missing},
      {.name = "--locale",
       .argument = "ID",
       .help = "locale identifier ICU knows, e.g. en_US or de_DE",
       .parse = parseHostLocale,
       .empty = EmptyValue::missing},
      {.name = "--time-zone",
       .argument = "ID",
       .help = "time zone identifier ICU knows, e.g. Europe/Berlin",
       .parse = parseHostTimeZone,
       .empty = EmptyValue::missing},
      {.name = "--replay",
       .argument = "FILE",
       .help = "feed the location manager from a GPX or NMEA file",
       .parse = storeInto(&HostOptions::replay),
       .empty = EmptyValue::missing},
      {.name = "--replay-from",
       .argument = "SECONDS",
       .help = "play the replay file from that far into its track (its own time since\n"
               "its first fix), leaving out the fixes before: a run that goes on\n"
               "where an earlier one stopped",
       .parse = parseHostReplayFrom},
      {.name = "--speed",
       .argument = "N|max",
       .help = "app time runs N times real time (default 1); max lets the clock\n"
               "jump from one due event to the next, so a long track replays in seconds",
       .parse = parseHostSpeed},
      {.name = "--deny-location",
       .help = "the user refused location use (otherwise it is allowed)",
       .parse = storeValue(&HostOptions::denyLocation, true)},
      {.name = "--map-tiles",
       .argument = "FILE|URL",
       .help = "the maps' background: an MBTiles file, or a tile server's URL\n"
               "template such as https://tiles.example.org/{z}/{x}/{y}.png ({s}\n"
               "takes the subdomains a, b and c); stores the MapTilesSource\n"
               "default in the data folder, for later runs too. Without it the\n"
               "maps draw a plain fill",
       .parse = storeInto(&HostOptions::mapTiles),
       .empty = EmptyValue::missing},
      {.name = "--geocoder",
       .argument = "URL",
       .help = "a geocoding server that speaks the Nominatim API, for street\n"
               "names; stores the GeocoderURL default in the data folder, for\n"
               "later runs too",
       .parse = storeInto(&HostOptions::geocoder),
       .empty = EmptyValue::missing},
      {.name = "--open-url",
       .argument = "URL",
       .help = "deliver an URL to open (may repeat)",
       .parse = hostRequestOf(Kind::openURL),
       .empty = EmptyValue::missing},
      {.name = "--quick-action",
       .argument = "TYPE",
       .help = "deliver a home-screen quick action (may repeat)",
       .parse = hostRequestOf(Kind::quickAction),
       .empty = EmptyValue::missing},
      {.name = "--user-activity",
       .argument = "TYPE",
       .help = "deliver a user activity (may repeat)",
       .parse = hostRequestOf(Kind::userActivity),
       .empty = EmptyValue::missing},
      {.name = "--app-intent",
       .argument = "NAME",
       .help = "perform the app intent NAME, such as StartRideIntent, as the system\n"
               "does for an app shortcut (may repeat); prints\n"
               "app-intent NAME dialog \"TEXT\"",
       .parse = hostRequestOf(Kind::appIntent),
       .empty = EmptyValue::missing},
      {.name = "--at",
       .argument = "SECONDS",
       .help = "deliver the request just before it at that app time (seconds after\n"
               "launch, at most 1e12); without it a request comes right after launch",
       .parse = parseHostAt},
      {.name = "--listen",
       .help = "while running, take open-URL, user-activity and app-intent requests\n"
               "from the extensions and korvane-open on the socket\n"
               "$XDG_RUNTIME_DIR/korvane/requests.sock (without XDG_RUNTIME_DIR:\n"
               "/tmp/korvane-UID/requests.sock); prints \"listening PATH\" once ready;\n"
               "each request is delivered and printed as --open-url,\n"
               "--user-activity and --app-intent are",
       .parse = storeValue(&HostOptions::listen, true)},
      {.name = "--watch",
       .help = "link a watch: take korvane-watch on the socket\n"
               "$XDG_RUNTIME_DIR/korvane/watch.sock (without XDG_RUNTIME_DIR:\n"
               "/tmp/korvane-UID/watch.sock); prints \"watch socket PATH\" once ready,\n"
               "\"watch peer connected\" and \"watch peer left\" as the watch comes and\n"
               "goes, and for each command it sends a line such as\n"
               "watch command startRoute carried out (state 1), or ignored",
       .parse = storeValue(&HostOptions::watch, true)},
      {.name = "--watch-socket",
       .argument = "PATH",
       .help = "the watch socket at PATH instead (implies --watch)",
       .parse = parseHostWatchSocket,
       .empty = EmptyValue::missing},
      {.name = "--list-app-shortcuts",
       .help = "print the app's shortcuts (phrases, short title, image) and exit",
       .parse = storeValue(&HostOptions::listAppShortcuts, true)},
      {.name = "--consent",
       .help = "the user agrees on the welcome page (ticks its checkbox and taps\n"
               "continue, as the step 0:consent; nothing to do once agreed)",
       .parse = storeValue(&HostOptions::consent, true)},
      {.name = "--answer",
       .argument = "TITLE",
       .help = "answer the next alert or action sheet with the action of that title\n"
               "or localisation key (may repeat, used in order); an alert without\n"
               "such an action fails the run. Each alert shown is printed once, as\n"
               "alert \"TITLE\" (MESSAGE) with actions \"A\" \"B\"",
       .parse = [](HostOptions& options, const std::string& value) -> FlagResult {
         // Repeated titles are kept, as each entry is meant for one alert: "--answer OK --answer
         // OK" stores two answers.
         options.answers.push_back(value);
         return {};
       },
       .empty = EmptyValue::missing},
      {.name = "--step",
       .argument = "T:KIND[:ARG]",
       .help = "a scripted user's step at T seconds of app time after launch (may\n"
               "repeat); the kinds:",
       .parse = parseHostStep,
       .empty = EmptyValue::missing,
       .details = stepUsage() + kHostStepLanes},
      {.name = "--run-for",
       .argument = "SECONDS",
       .help = "stop after that much app time, at most 1e12 s (default: once the\n"
               "replay has played out and every request was delivered, plus 5 s; 10 s\n"
               "without either); without it, a replay that has not started 30 s of app\n"
               "time after the last step (location refused, no consent, an unanswered\n"
               "alert) ends the run with status 7; SIGTERM or SIGINT stops the run\n"
               "earlier, the same orderly way",
       .parse = parseHostRunFor},
      {.name = "--screenshots",
       .argument = "DIR",
       .help = "write a PNG of the window at each change of the visible screen and\n"
               "at the end",
       .parse = storeInto(&HostOptions::screenshots),
       .empty = EmptyValue::missing},
      {.name = "--share-folder",
       .argument = "DIR",
       .help = "where a completed share sheet leaves what it shared: DIR/NNN-ACTIVITY/\n"
               "with the files, pictures (PNG) and texts, and share.json describing\n"
               "them (folders 0700, files 0600); without it nothing is written",
       .parse = storeInto(&HostOptions::shareFolder),
       .empty = EmptyValue::missing},
      {.name = "--cloud-database",
       .argument = "NAME",
       .help = "the private cloud database that mirrors saved trips: a PostgreSQL\n"
               "connection string in libpq's forms (postgresql://user@host/db,\n"
               "\"host=... dbname=... user=...\", service=NAME); the password comes\n"
               "from ~/.pgpass or the file PGPASSFILE names, never from the name.\n"
               "Without the flag the setting KorvaneCloudDatabase of the data folder's\n"
               "standard defaults is used; without either there is no cloud account",
       .parse = storeInto(&HostOptions::cloudDatabase),
       .empty = EmptyValue::missing},
      {.name = "--system-version",
       .argument = "X.Y",
       .help = "the phone system's version the app behaves as (default\n"
               "$KORVANE_SYSTEM_VERSION, else 17.0); below 14.0 the app keeps only the\n"
               "classic widget's data",
       .parse = parseHostSystemVersion},
      {.name = "--mail-outbox",
       .argument = "DIR",
       .help = "the device's mail account: a mail the user sends from the app (the\n"
               "About screen's support row) is written into DIR as an RFC 5322 file\n"
               "\"<UTC time>-<random>.eml\", a saved draft into DIR/Drafts (files 0600,\n"
               "new folders 0700). Without it the device cannot send mail and the app\n"
               "says so. The composer is answered with T:answer:send, save, cancel or\n"
               "fail (the mail system failed), in the alerts' order",
       .parse = storeInto(&HostOptions::mailOutbox),
       .empty = EmptyValue::missing},
      {.name = "--mail-from",
       .argument = "ADDRESS",
       .help = "the outbox's sender address (default korvane@localhost.invalid)",
       .parse = parseHostMailFrom},
      {.name = "--verbose",
       .help = "also print the app's log lines on stderr",
       .parse = storeValue(&HostOptions::verbose, true)},
      {.name = "--help",
       .help = "print this text",
       .parse = storeValue(&HostOptions::help, true),
       .alias = "-h"},
  });
  return table;
}

}  // namespace

// Flags added to the table appear here by themselves, but the exit statuses are plain text: a
// status that is added or changes its meaning has to be edited here too.
std::string usageText() {
  return "usage: korvane [options]\n"
         "\n"
         "Runs the Korvane app headless on the main run loop, as the phone platform would.\n"
         "\n" +
         hostFlags().help(kHostHelpColumn) +
         R"(
Exit status: 0 on success; 2 for a bad flag or value; 3 for an unreadable file; 4 when an
alert could not be answered as asked (a share or a mail the user sent or saved that could not
be written included); 5 when --listen or --watch cannot open its socket
(another korvane listens there, or its folder is not private); 6 when a step failed (a tab, page or
trip that does not exist, an unknown orientation, a default that could not be stored, a step
that never ran, an answer no alert asked for, a tap on a view that stayed covered); 7 when
the replay could not start; 8 when something the app meant to store was not stored at the end
(each failure is printed as "store write failed: REASON" when it begins); 9 when the trip store
failed to load ("store failed to load: REASON"; its files are left as they were); 10 when
another korvane uses the data folder (one app per data folder: each holds an exclusive lock
on DIR/app.lock while it runs; quillet and tamsel read beside it).
)";
}

platform::Result<HostOptions, ParseError> parseHostOptions(
    const std::vector<std::string>& arguments) {
  using Kind = platform::options::OptionError::Kind;
  // Starts from the defaults of HostOptions. When a flag is refused, the error is returned and the
  // partly filled options are dropped, so a caller never sees them.
  HostOptions options;
  if (auto parsed = hostFlags().parse(arguments, options); !parsed.ok()) {
    const auto& error = parsed.error();
    // Each case returns, and a new error kind needs a case that does so too: falling out of the
    // switch would go on as if parsing had succeeded.
    switch (error.kind) {
      case Kind::unknownFlag:
        // For example, "--nope" gives "korvane: unknown flag '--nope' (see korvane --help)".
        return ParseError{"korvane: unknown flag '" + error.flag + "' (see korvane --help)"};
      case Kind::missingValue:
        // The rows of this table bring no text of their own for an absent value, so one wording
        // built from the flag serves them all.
        return ParseError{"korvane: " + error.flag + " needs a value"};
      case Kind::badValue:
        // The parser's text only needs the program name in front: "--speed 0" gives "korvane:
        // --speed takes a positive number or max, not '0'".
        return ParseError{"korvane: " + error.message};
    }
  }
  // Checked once all flags are in, so the two may come in either order. The reverse is allowed: an
  // outbox without a sender address passes, and the help names the default sender.
  if (options.mailFrom && !options.mailOutbox) {
    return ParseError{"korvane: --mail-from names the sender of --mail-outbox, which is missing"};
  }
  return options;
}

}  // namespace korvane::host
