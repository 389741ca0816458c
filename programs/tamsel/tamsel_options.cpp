/*
 * Turns tamsel's command line into TamselOptions and writes its usage text, both from the one
 * table in tamselFlags(). Each row pairs a flag and its parser with the commands that take it, so
 * tamselTableFor can hand the option parser just the rows of the chosen command.
 * parseTamselOptions goes in a fixed order: help, the command's name, the environment's launch
 * command, the flags, and last the check across flags. The parsers write into a TamselCommandLine,
 * whose options are returned once all of that has passed.
 */
#include "programs/tamsel/tamsel_options.hpp"

#include <algorithm>
#include <charconv>

#include "platform/foundation/option_table.hpp"

namespace korvane {

namespace {

using platform::options::Flag;
using platform::options::FlagResult;

/// The options and what the rows gather before they are checked together.
struct TamselCommandLine {
  TamselOptions options;
  // Set by --launch alone. launchCommand can also come from KORVANE_LAUNCH, so its presence does
  // not tell whether the user typed the flag.
  bool launchGiven = false;
};

/// A row and the commands that take it; none listed: every command does.
struct TamselFlag {
  Flag<TamselCommandLine> flag;
  std::vector<TamselCommand> commands;
  bool takenBy(TamselCommand command) const {
    return commands.empty() ||
           std::find(commands.begin(), commands.end(), command) != commands.end();
  }
};

constexpr std::size_t kTamselHelpColumn = 25;

// Names match exactly, in lower case. help is not among them: it is asked for with --help or -h,
// and a bare "tamsel help" is refused as an unknown command.
std::optional<TamselCommand> tamselCommandNamed(const std::string& name) {
  if (name == "show") return TamselCommand::show;
  if (name == "watch") return TamselCommand::watch;
  if (name == "update") return TamselCommand::update;
  if (name == "tap") return TamselCommand::tap;
  return std::nullopt;
}

/// A row's parser that stores the value into one of the options.
template <typename Member>
auto tamselStore(Member TamselOptions::*member) {
  // The member pointer is captured by value, because the parser lives on in the static table long
  // after this call. The text is stored unchecked and converts to the member's type, a path or a
  // string.
  return [member](TamselCommandLine& line, const std::string& value) -> FlagResult {
    line.options.*member = value;
    return {};
  };
}

/// A switch's parser that turns one of the options on.
auto tamselSwitch(bool TamselOptions::*member) {
  return [member](TamselCommandLine& line, const std::string&) -> FlagResult {
    line.options.*member = true;
    return {};
  };
}

// Like the other parsers here, it returns a message to refuse the value and an empty result to
// accept it, and it leaves the options untouched when it refuses.
FlagResult parseTamselDevice(TamselCommandLine& line, const std::string& value) {
  const auto device = platform::DeviceProfile::named(value);
  if (!device) return "unknown device \"" + value + "\"";
  line.options.device = *device;
  return {};
}

FlagResult parseTamselAppearance(TamselCommandLine& line, const std::string& value) {
  if (value != "light" && value != "dark") {
    return "unknown appearance \"" + value + "\" (light or dark)";
  }
  line.options.appearance =
      value == "dark" ? platform::UserInterfaceStyle::dark : platform::UserInterfaceStyle::light;
  return {};
}

FlagResult parseTamselScale(TamselCommandLine& line, const std::string& value) {
  double scale = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), scale);
  // The whole text must be a number, so "2x" fails because parsing ends before the x. Writing
  // !(scale > 0) instead of scale <= 0 also refuses "nan", which from_chars accepts, and "inf"
  // fails the upper bound. "0.5" and "8" pass, "8.5" does not. Zero must stay refused, since in
  // TamselOptions it means the device's own scale.
  if (error != std::errc() || end != value.data() + value.size() || !(scale > 0) || scale > 8) {
    return std::string("--scale takes a number above 0, at most 8");
  }
  line.options.scale = scale;
  return {};
}

FlagResult parseTamselTimeout(TamselCommandLine& line, const std::string& value) {
  int milliseconds = 0;
  const auto [end, error] =
      std::from_chars(value.data(), value.data() + value.size(), milliseconds);
  // "250" passes; "250ms" stops before its end, "0" and "-5" are not positive, and a number too
  // large for an int sets the error instead of wrapping.
  if (error != std::errc() || end != value.data() + value.size() || milliseconds <= 0) {
    return std::string("--timeout takes a positive number of milliseconds");
  }
  line.options.timeoutMilliseconds = milliseconds;
  return {};
}

/// tamsel's flags, one row each, in the order --help lists them.
const std::vector<TamselFlag>& tamselFlags() {
  using Command = TamselCommand;
  using Options = TamselOptions;
  // Built at the first call and kept for the whole run, so the returned reference stays valid. An
  // empty command list at the end of a row means that every command takes the flag. A new flag
  // needs only a row here to be parsed, to appear in the synopses of its commands and to be listed
  // in the help.
  static const std::vector<TamselFlag> flags = {
      {{.name = "--png",
        .argument = "FILE",
        .help = "show, watch: write the widget as a PNG (watch rewrites it)",
        .parse = tamselStore(&Options::png)},
       {Command::show, Command::watch}},
      {{.name = "--text",
        .help = "show: print the rows (title TAB value), also with --png",
        .parse = tamselSwitch(&Options::text)},
       {Command::show}},
      {{.name = "--launch",
        .argument = "CMD",
        .help = "tap: when no app answers, start CMD with --listen and the request\n"
                "(default $KORVANE_LAUNCH)",
        .parse = [](TamselCommandLine& line, const std::string& value) -> FlagResult {
          // Replaces what KORVANE_LAUNCH gave, as parseTamselOptions reads the environment before
          // the flags.
          line.options.launchCommand = value;
          line.launchGiven = true;
          return {};
        }},
       {Command::tap}},
      {{.name = "--timeout",
        .argument = "MS",
        .help = "tap: how long to wait for the app's answer",
        .parse = parseTamselTimeout},
       {Command::tap}},
      {{.name = "--no-context",
        .help = "tap: a widget without an extension context",
        .parse = tamselSwitch(&Options::noContext)},
       {Command::tap}},
      {{.name = "--data-dir",
        .argument = "DIR",
        .help = "the app's data folder (default $KORVANE_DATA_DIR, else the usual one)",
        .parse = tamselStore(&Options::dataDirectory)},
       {}},
      {{.name = "--device",
        .argument = "phone|phone-classic|tablet",
        .help = "the device profile (default phone)",
        .parse = parseTamselDevice},
       {}},
      {{.name = "--appearance",
        .argument = "light|dark",
        .help = "the system's interface style (default light)",
        .parse = parseTamselAppearance},
       {}},
      {{.name = "--locale",
        .argument = "ID",
        .help = "the locale the widget formats for, such as de_DE",
        .parse = tamselStore(&Options::locale)},
       {}},
      {{.name = "--scale",
        .argument = "N",
        .help = "pixels per point, above 0 and at most 8 (default the device's)",
        .parse = parseTamselScale},
       {}},
      {{.name = "--help",
        .help = "print this text (also after a command)",
        .parse = [](TamselCommandLine& line, const std::string&) -> FlagResult {
          // Selects the same command as the early scan in parseTamselOptions; the row also gives
          // --help its line in the usage.
          line.options.command = TamselCommand::help;
          return {};
        },
        .alias = "-h"},
       {}},
  };
  return flags;
}

/// The rows `command` takes, as a table the parser reads.
platform::options::OptionTable<TamselCommandLine> tamselTableFor(TamselCommand command) {
  std::vector<Flag<TamselCommandLine>> rows;
  for (const auto& flag : tamselFlags()) {
    // A flag of another command gets no row, so the table for show does not know --timeout.
    if (flag.takenBy(command)) rows.push_back(flag.flag);
  }
  return platform::options::OptionTable<TamselCommandLine>(std::move(rows));
}

/// "tamsel NAME [--png FILE] ..." with the flags that only `command` and its kin take.
std::string tamselSynopsis(const char* name, TamselCommand command) {
  std::string line = std::string("tamsel ") + name;
  for (const auto& flag : tamselFlags()) {
    // Flags that every command takes are summed up by the closing "[flags]". For tap the line
    // becomes "tamsel tap [--launch CMD] [--timeout MS] [--no-context] [flags]", and for update
    // just "tamsel update [flags]".
    if (flag.commands.empty() || !flag.takenBy(command)) continue;
    line +=
        " [" + flag.flag.name + (flag.flag.argument.empty() ? "" : " " + flag.flag.argument) + "]";
  }
  return line + " [flags]\n";
}

}  // namespace

std::string tamselUsageText() {
  // The seven spaces before the later synopses match the width of "usage: ", so the commands line
  // up.
  std::string text = "usage: " + tamselSynopsis("show", TamselCommand::show) + "       " +
                     tamselSynopsis("watch", TamselCommand::watch) + "       " +
                     tamselSynopsis("update", TamselCommand::update) + "       " +
                     tamselSynopsis("tap", TamselCommand::tap) +
                     "       tamsel --help\n"
                     "flags:\n";
  for (const auto& flag : tamselFlags()) {
    text += platform::options::flagHelpLines(flag.flag.name, flag.flag.argument, flag.flag.help,
                                             kTamselHelpColumn);
  }
  return text;
}

platform::Result<TamselOptions, TamselUsageError> parseTamselOptions(
    const std::vector<std::string>& arguments,
    const std::function<const char*(const char*)>& environment) {
  TamselCommandLine line;
  if (arguments.empty()) return TamselUsageError{"a command is required"};
  // Asked for help anywhere, the usage is the answer, whatever else the line holds.
  if (std::any_of(arguments.begin(), arguments.end(),
                  [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    line.options.command = TamselCommand::help;
    return line.options;
  }
  const auto command = tamselCommandNamed(arguments.front());
  if (!command) return TamselUsageError{"unknown command \"" + arguments.front() + "\""};
  line.options.command = *command;
  // An unset and an empty variable count alike as no launch command.
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    line.options.launchCommand = launch;
  }
  // Parsing starts at index 1, behind the command's name.
  if (auto parsed = tamselTableFor(*command).parse(arguments, line, 1); !parsed.ok()) {
    return TamselUsageError{platform::options::describeOptionError(parsed.error())};
  }
  // Checked after all flags are read, so their order does not matter. A launch command from the
  // environment does not conflict: with KORVANE_LAUNCH set, "tamsel tap --no-context" is still
  // accepted.
  if (line.options.noContext && line.launchGiven) {
    return TamselUsageError{"--launch and --no-context exclude each other"};
  }
  return line.options;
}

}  // namespace korvane
