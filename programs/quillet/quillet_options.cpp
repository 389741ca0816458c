/*
 * Reads quillet's command line into QuilletOptions, or says why it cannot. A table holds one row
 * per flag, and the row parsers write into a QuilletCommandLine, which also keeps what
 * QuilletOptions has no place for, such as a --kind still waiting for its --family. What the
 * chosen command needs is checked by parseQuilletOptions after the whole line is read, so flags
 * may stand before or after the command. The same table prints the flag part of the usage. Whether
 * a widget kind exists is not decided here.
 */
#include "programs/quillet/quillet_options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

#include "platform/foundation/option_table.hpp"

namespace quillet {

namespace {

using platform::Failure;
using platform::options::EmptyValue;
using platform::options::FlagResult;
using platform::widgets::RedactionReasons;
using platform::widgets::TimelineRequest;
using platform::widgets::WidgetRenderingMode;

/// The options and what the rows gather before the command checks them together.
struct QuilletCommandLine {
  QuilletOptions options;
  // Empty until a command is read. options.command cannot show this, as it starts out as list.
  std::optional<QuilletOptions::Command> command;
  // Kept as text because --kind and --family can come in either order; parseInstance joins them
  // once the line is read.
  std::string kind;
  std::string family;
  // Needed because 0 is both the default of x and a valid coordinate, so the value alone cannot
  // show that the flag was left out. The same holds for y.
  bool hasX = false;
  bool hasY = false;
};

// Takes the text only when all of it is one finite number. from_chars ignores the locale and
// accepts no leading space or plus sign, so "2.5" gives 2.5 and "1e3" gives 1000, while " 2", "+2"
// and an empty text fail.
std::optional<double> parseQuilletNumber(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing text: "2x" reads as 2 with one character left over. isfinite
  // refuses "inf" and "nan", which from_chars reads without an error.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Checks the family's name and that the kind is not empty. An unknown kind passes here and is
// refused later, when the widget host is asked for it.
std::optional<WidgetInstance> parseInstance(const std::string& kind, const std::string& family) {
  const auto parsed = platform::widgets::widgetFamilyNamed(family);
  if (kind.empty() || !parsed) return std::nullopt;
  return WidgetInstance{kind, *parsed};
}

/// A row's parser that stores the value into one of the options.
template <typename Member>
auto quilletStore(Member QuilletOptions::*member) {
  // Capturing the member pointer lets one template fill paths and strings alike. An empty
  // FlagResult means the value was accepted, a string is the error to show, and a second call
  // overwrites the first value.
  return [member](QuilletCommandLine& line, const std::string& value) -> FlagResult {
    line.options.*member = value;
    return {};
  };
}

/// A switch's parser that turns one of the options on.
auto quilletSwitch(bool QuilletOptions::*member) {
  return [member](QuilletCommandLine& line, const std::string&) -> FlagResult {
    line.options.*member = true;
    return {};
  };
}

/// A row's parser for a coordinate: `seen` says it was given.
auto quilletCoordinate(double QuilletOptions::*member, bool QuilletCommandLine::*seen,
                       std::string flag) {
  // `flag` is captured by value because the parser outlives this call. `seen` is set only after
  // the number has been read. No range is checked, so a point outside the widget is passed on to
  // the tap.
  return [member, seen, flag](QuilletCommandLine& line, const std::string& value) -> FlagResult {
    const auto number = parseQuilletNumber(value);
    if (!number) return flag + " takes a number";
    line.options.*member = *number;
    line.*seen = true;
    return {};
  };
}

/// A row's parser that picks one of `named` by the value.
template <typename Value, typename Store>
auto quilletChoice(std::map<std::string, Value> named, std::string problem, Store store) {
  // The closure owns the map and the message, as the table keeps it long after this call. Callers
  // name Value themselves, since it cannot be deduced from a braced list. The match is exact, so
  // "Timeline" is refused where "timeline" is known.
  return [named = std::move(named), problem = std::move(problem), store](
             QuilletCommandLine& line, const std::string& value) -> FlagResult {
    const auto found = named.find(value);
    if (found == named.end()) return problem;
    store(line.options, found->second);
    return {};
  };
}

FlagResult parseQuilletScale(QuilletCommandLine& line, const std::string& value) {
  const auto scale = parseQuilletNumber(value);
  if (!scale) return std::string("--scale takes a number");
  // 8 is accepted, while 0, -1 and 8.5 are refused and leave the scale as it was.
  if (!(*scale > 0 && *scale <= 8)) {
    return std::string("--scale takes a number above 0 and at most 8");
  }
  line.options.scale = *scale;
  return {};
}

FlagResult parseQuilletDevice(QuilletCommandLine& line, const std::string& value) {
  // The name travels on to the widget host as plain text, so a new device has to be added here, in
  // the message and in the flag's argument text.
  if (value != "phone" && value != "phone-classic" && value != "tablet") {
    return "unknown device '" + value + "' (expected phone, phone-classic or tablet)";
  }
  line.options.device = value;
  return {};
}

FlagResult parseQuilletInstance(QuilletCommandLine& line, const std::string& value) {
  // Splits at the last colon, so a kind may hold colons itself: "a:b:systemSmall" gives kind "a:b"
  // and family "systemSmall". A missing colon, an empty kind and an unknown family all end in the
  // one message below.
  const auto colon = value.rfind(':');
  const auto instance = colon == std::string::npos
                            ? std::nullopt
                            : parseInstance(value.substr(0, colon), value.substr(colon + 1));
  if (!instance) return "--instance takes KIND:FAMILY, not '" + value + "'";
  // Appended, so repeated flags place several widgets in the order given; duplicates are kept.
  line.options.instances.push_back(*instance);
  return {};
}

FlagResult parseQuilletTimeout(QuilletCommandLine& line, const std::string& value) {
  const auto milliseconds = parseQuilletNumber(value);
  // The upper bound is one hour and keeps the cast below within the range of int. The cast cuts
  // fractions, so 1500.9 becomes 1500, while 0.5 is refused here and cannot turn into a timeout of
  // 0.
  if (!milliseconds || *milliseconds < 1 || *milliseconds > 3'600'000) {
    return std::string("--timeout takes a positive number of milliseconds");
  }
  line.options.timeoutMilliseconds = static_cast<int>(*milliseconds);
  return {};
}

FlagResult takeQuilletCommand(QuilletCommandLine& line, const std::string& word) {
  // Help has no word of its own here; it is asked for with --help or -h.
  static const std::map<std::string, QuilletOptions::Command> kCommands = {
      {"list", QuilletOptions::Command::list},
      {"render", QuilletOptions::Command::render},
      {"serve", QuilletOptions::Command::serve},
      {"tap", QuilletOptions::Command::tap}};
  const auto named = kCommands.find(word);
  if (named == kCommands.end()) return "unknown argument '" + word + "'";
  // Comes after the lookup, so `list foo` is reported as an unknown argument, while `list serve`
  // and even `list list` get this message.
  if (line.command) return std::string("one command at a time");
  line.command = named->second;
  return {};
}

/// quillet's flags, one row each, in the order --help lists them.
const platform::options::OptionTable<QuilletCommandLine>& quilletFlags() {
  using Line = QuilletCommandLine;
  using Options = QuilletOptions;
  // Built on the first call and then shared by parsing and the usage text. takeQuilletCommand, the
  // last argument, handles the words that are not flags.
  static const platform::options::OptionTable<Line> table(
      {
          {.name = "--data-dir",
           .argument = "D",
           .help = "the app's data folder (default $KORVANE_DATA_DIR, else the usual one)",
           .parse = quilletStore(&Options::dataDir),
           .empty = EmptyValue::missing},
          {.name = "--device",
           .argument = "phone|phone-classic|tablet",
           .help = "the device whose widget sizes are used (default phone)",
           .parse = parseQuilletDevice,
           .empty = EmptyValue::missing},
          {.name = "--scale",
           .argument = "N",
           .help = "pixels per point, above 0 and at most 8 (default 2)",
           .parse = parseQuilletScale,
           .missing = "--scale takes a number"},
          {.name = "--appearance",
           .argument = "light|dark",
           .help = "the system's interface style (default light)",
           .parse = [](Line& line, const std::string& value) -> FlagResult {
             if (value != "light" && value != "dark") {
               return std::string("--appearance takes light or dark");
             }
             // The check above leaves two values, so what is not dark is light.
             // parseQuilletOptions copies the scheme into the render options afterwards.
             line.options.colorScheme = value == "dark" ? platform::widgets::ColorScheme::dark
                                                        : platform::widgets::ColorScheme::light;
             return {};
           },
           .empty = EmptyValue::missing},
          {.name = "--kind",
           .argument = "K",
           .help = "render, tap: the widget's kind, or the end of it",
           .parse = platform::options::storeInto(&Line::kind),
           .empty = EmptyValue::missing},
          {.name = "--family",
           .argument = "F",
           .help = "render, tap: the family, such as systemSmall",
           .parse = platform::options::storeInto(&Line::family),
           .empty = EmptyValue::missing},
          {.name = "--out",
           .argument = "X.png|DIR",
           .help = "render: the PNG to write; serve: the folder (default Quillet in the\n"
                   "app's caches)",
           .parse = quilletStore(&Options::out),
           .empty = EmptyValue::missing},
          {.name = "--request",
           .argument = "placeholder|snapshot|timeline",
           .help = "render: what the widget is asked for (default timeline)",
           .parse = quilletChoice<TimelineRequest>(
               {{"placeholder", TimelineRequest::placeholder},
                {"snapshot", TimelineRequest::snapshot},
                {"timeline", TimelineRequest::timeline}},
               "--request takes placeholder, snapshot or timeline",
               [](Options& options, TimelineRequest request) { options.render.request = request; }),
           .empty = EmptyValue::missing},
          {.name = "--redaction",
           .argument = "placeholder|privacy",
           .help = "render: draw redacted for that reason (may repeat)",
           .parse = quilletChoice<RedactionReasons>(
               {{"placeholder", RedactionReasons::placeholder()},
                {"privacy", RedactionReasons::privacy()}},
               "--redaction takes placeholder or privacy",
               [](Options& options, RedactionReasons reasons) {
                 // Added to the reasons gathered so far, so giving placeholder and then privacy
                 // redacts for both.
                 options.render.redactionReasons = options.render.redactionReasons | reasons;
               }),
           .empty = EmptyValue::missing},
          {.name = "--mode",
           .argument = "fullColor|accented|vibrant",
           .help = "render: the rendering mode (default fullColor)",
           .parse =
               quilletChoice<WidgetRenderingMode>({{"fullColor", WidgetRenderingMode::fullColor},
                                                   {"accented", WidgetRenderingMode::accented},
                                                   {"vibrant", WidgetRenderingMode::vibrant}},
                                                  "--mode takes fullColor, accented or vibrant",
                                                  [](Options& options, WidgetRenderingMode mode) {
                                                    options.render.renderingMode = mode;
                                                  }),
           .empty = EmptyValue::missing},
          {.name = "--any-family",
           .help = "render: also a family the widget does not offer",
           .parse = quilletSwitch(&Options::anyFamily)},
          {.name = "--display-list",
           .help = "render: print what was drawn, as text",
           .parse = quilletSwitch(&Options::printDisplayList)},
          {.name = "--instance",
           .argument = "K:F",
           .help = "serve: a widget to place (may repeat)",
           .parse = parseQuilletInstance,
           .empty = EmptyValue::missing},
          {.name = "--x",
           .argument = "X",
           .help = "tap: the point's x, in points from the widget's left",
           .parse = quilletCoordinate(&Options::x, &Line::hasX, "--x"),
           .missing = "--x takes a number"},
          {.name = "--y",
           .argument = "Y",
           .help = "tap: the point's y, in points from the widget's top",
           .parse = quilletCoordinate(&Options::y, &Line::hasY, "--y"),
           .missing = "--y takes a number"},
          {.name = "--in",
           .argument = "DIR",
           .help = "tap: the folder serve writes to (default as serve's)",
           .parse = quilletStore(&Options::in),
           .empty = EmptyValue::missing},
          {.name = "--socket",
           .argument = "PATH",
           .help = "tap: the app's request socket (default the app's own)",
           .parse = quilletStore(&Options::socket),
           .empty = EmptyValue::missing},
          {.name = "--launch",
           .argument = "CMD",
           .help = "tap: when no app answers, start CMD with --listen and the request\n"
                   "(default $KORVANE_LAUNCH)",
           .parse = quilletStore(&Options::launch),
           .empty = EmptyValue::missing},
          {.name = "--timeout",
           .argument = "MS",
           .help = "tap: how long to wait for the app's answer",
           .parse = parseQuilletTimeout,
           .empty = EmptyValue::missing},
          {.name = "--help",
           .help = "print this text",
           .parse = [](Line& line, const std::string&) -> FlagResult {
             line.command = QuilletOptions::Command::help;
             return {};
           },
           .alias = "-h"},
      },
      takeQuilletCommand);
  return table;
}

}  // namespace

// The flag lines come from the table, so a new row shows up by itself. The command lines are
// written by hand and have to be kept in step with takeQuilletCommand and the checks in
// parseQuilletOptions.
std::string quilletUsage() {
  return "usage: quillet [flags] COMMAND [flags]\n"
         "       quillet --help\n"
         "  list     each widget's kind, families, name and description\n"
         "  render   one widget into a PNG: needs --kind, --family and --out\n"
         "  serve    each --instance into a folder, again as the app reloads it\n"
         "  tap      a tap on a served widget: needs --kind, --family, --x and --y\n"
         "flags:\n" +
         quilletFlags().help(22);
}

// Works in a fixed order: help, the flags, whether there is a command, then what that command
// needs. The first problem found is the one returned.
platform::Result<QuilletOptions, std::string> parseQuilletOptions(
    const std::vector<std::string>& arguments) {
  using Kind = platform::options::OptionError::Kind;
  using Command = QuilletOptions::Command;
  QuilletCommandLine line;
  // Asked for help anywhere, the usage is the answer, whatever else the line holds.
  if (std::any_of(arguments.begin(), arguments.end(),
                  [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    // The test compares whole arguments wherever they stand, so `--out --help` shows the usage too
    // and does not name a file.
    line.options.command = Command::help;
    return line.options;
  }
  if (auto parsed = quilletFlags().parse(arguments, line); !parsed.ok()) {
    const auto& error = parsed.error();
    switch (error.kind) {
      case Kind::unknownFlag:
        return Failure{"unknown argument '" + error.flag + "'"};
      case Kind::missingValue:
        // A message carried by the error is used as it is; otherwise one is built from the flag,
        // such as "--kind needs a value".
        return Failure{error.message.empty() ? error.flag + " needs a value" : error.message};
      case Kind::badValue:
        return Failure{error.message};
    }
  }
  if (!line.command) return Failure{std::string("no command")};
  QuilletOptions& options = line.options;
  options.command = *line.command;
  // render and serve pass only options.render to the drawing code, so without this copy
  // --appearance would have no effect on them.
  options.render.colorScheme = options.colorScheme;
  // Serve is left out because its kinds and families come from --instance.
  if (options.command == Command::render || options.command == Command::tap) {
    const auto instance = parseInstance(line.kind, line.family);
    if (!instance) {
      return Failure{
          std::string("the command needs --kind and --family (a family such as systemSmall)")};
    }
    // Replaces the list, so an --instance given to render or tap is dropped and both can rely on
    // exactly one entry.
    options.instances = {*instance};
    // Serve has no single family; WidgetServer sets this field for each instance it draws.
    options.render.family = instance->family;
  }
  // From here on only missing flags are refused. One meant for another command, such as --x with
  // render, is read and then left unused.
  if (options.command == Command::render && !options.out) {
    return Failure{std::string("render needs --out")};
  }
  if (options.command == Command::serve && options.instances.empty()) {
    return Failure{std::string("serve needs --instance")};
  }
  // One coordinate alone is not enough, as the other would stay at its default 0 and the tap would
  // land on the widget's edge.
  if (options.command == Command::tap && !(line.hasX && line.hasY)) {
    return Failure{std::string("tap needs --x and --y")};
  }
  return options;
}

}  // namespace quillet
