#include "programs/tamsel/tamsel_options.hpp"

#include <algorithm>
#include <charconv>
#include <functional>

namespace korvane {

namespace {

std::optional<double> parseTamselScale(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !(value > 0) || value > 8) {
    return std::nullopt;
  }
  return value;
}

std::optional<TamselCommand> tamselCommandNamed(const std::string& name) {
  if (name == "show") return TamselCommand::show;
  if (name == "watch") return TamselCommand::watch;
  if (name == "update") return TamselCommand::update;
  if (name == "tap") return TamselCommand::tap;
  return std::nullopt;
}

}  // namespace

const char* tamselUsageText() {
  return "usage: tamsel show [--png FILE] [--text]\n"
         "       tamsel --help\n"
         "       tamsel watch [--png FILE]\n"
         "       tamsel update\n"
         "       tamsel tap [--launch CMD] [--timeout MS] | tamsel tap --no-context\n"
         "  common: [--data-dir DIR] [--device phone|phone-classic|tablet]\n"
         "          [--appearance light|dark] [--locale ID] [--scale N]\n";
}

std::variant<TamselOptions, TamselUsageError> parseTamselOptions(
    const std::vector<std::string>& arguments,
    const std::function<const char*(const char*)>& environment) {
  TamselOptions options;
  if (arguments.empty()) return TamselUsageError{"a command is required"};
  // Asked for help anywhere, the usage is the answer, whatever else the line holds.
  if (std::any_of(arguments.begin(), arguments.end(),
                  [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    options.command = TamselCommand::help;
    return options;
  }
  const auto command = tamselCommandNamed(arguments.front());
  if (!command) return TamselUsageError{"unknown command \"" + arguments.front() + "\""};
  options.command = *command;
  if (const char* launch = environment("KORVANE_LAUNCH"); launch && *launch) {
    options.launchCommand = launch;
  }
  const auto allowed = [&](const std::string& flag) {
    if (flag == "--png") return *command == TamselCommand::show || *command == TamselCommand::watch;
    if (flag == "--text") return *command == TamselCommand::show;
    if (flag == "--launch" || flag == "--no-context" || flag == "--timeout") {
      return *command == TamselCommand::tap;
    }
    return flag == "--data-dir" || flag == "--device" || flag == "--appearance" ||
           flag == "--locale" || flag == "--scale";
  };
  for (std::size_t i = 1; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    if (!allowed(flag)) return TamselUsageError{"unknown argument \"" + flag + "\""};
    if (flag == "--text") {
      options.text = true;
      continue;
    }
    if (flag == "--no-context") {
      options.noContext = true;
      continue;
    }
    if (i + 1 >= arguments.size()) return TamselUsageError{flag + " needs a value"};
    const std::string& value = arguments[++i];
    if (flag == "--data-dir") {
      options.dataDirectory = value;
    } else if (flag == "--device") {
      const auto device = platform::DeviceProfile::named(value);
      if (!device) return TamselUsageError{"unknown device \"" + value + "\""};
      options.device = *device;
    } else if (flag == "--appearance") {
      if (value != "light" && value != "dark") {
        return TamselUsageError{"unknown appearance \"" + value + "\" (light or dark)"};
      }
      options.appearance = value == "dark" ? platform::UserInterfaceStyle::dark
                                           : platform::UserInterfaceStyle::light;
    } else if (flag == "--locale") {
      options.locale = value;
    } else if (flag == "--scale") {
      const auto scale = parseTamselScale(value);
      if (!scale) return TamselUsageError{"--scale takes a number above 0, at most 8"};
      options.scale = *scale;
    } else if (flag == "--png") {
      options.png = value;
    } else if (flag == "--launch") {
      options.launchCommand = value;
    } else if (flag == "--timeout") {
      int milliseconds = 0;
      const auto [end, error] =
          std::from_chars(value.data(), value.data() + value.size(), milliseconds);
      if (error != std::errc() || end != value.data() + value.size() || milliseconds <= 0) {
        return TamselUsageError{"--timeout takes a positive number of milliseconds"};
      }
      options.timeoutMilliseconds = milliseconds;
    }
  }
  if (options.noContext && options.launchCommand &&
      arguments.end() != std::find(arguments.begin(), arguments.end(), "--launch")) {
    return TamselUsageError{"--launch and --no-context exclude each other"};
  }
  return options;
}

}  // namespace korvane
