#include "programs/quillet/quillet_options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>

namespace quillet {

namespace {

using platform::widgets::RedactionReasons;
using platform::widgets::TimelineRequest;
using platform::widgets::WidgetRenderingMode;

std::optional<double> parseNumber(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<WidgetInstance> parseInstance(const std::string& kind, const std::string& family) {
  const auto parsed = platform::widgets::widgetFamilyNamed(family);
  if (kind.empty() || !parsed) return std::nullopt;
  return WidgetInstance{kind, *parsed};
}

}  // namespace

std::variant<QuilletOptions, std::string> parseQuilletOptions(
    const std::vector<std::string>& arguments) {
  static const std::map<std::string, QuilletOptions::Command> kCommands = {
      {"list", QuilletOptions::Command::list},
      {"render", QuilletOptions::Command::render},
      {"serve", QuilletOptions::Command::serve},
      {"tap", QuilletOptions::Command::tap}};
  QuilletOptions options;
  // Asked for help anywhere, the usage is the answer, whatever else the line holds.
  if (std::any_of(arguments.begin(), arguments.end(),
                  [](const std::string& a) { return a == "--help" || a == "-h"; })) {
    options.command = QuilletOptions::Command::help;
    return options;
  }
  std::optional<QuilletOptions::Command> command;
  std::string kind;
  std::string family;
  bool hasX = false;
  bool hasY = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& flag = arguments[i];
    if (const auto named = kCommands.find(flag); named != kCommands.end()) {
      if (command) return "one command at a time";
      command = named->second;
      continue;
    }
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= arguments.size()) return std::nullopt;
      return arguments[++i];
    };
    auto number = [&](double& into) -> std::optional<std::string> {
      const auto text = value();
      const auto parsed = text ? parseNumber(*text) : std::nullopt;
      if (!parsed) return flag + " takes a number";
      into = *parsed;
      return std::nullopt;
    };
    if (flag == "--any-family" || flag == "--display-list") {
      (flag == "--any-family" ? options.anyFamily : options.printDisplayList) = true;
      continue;
    }
    if (flag == "--scale" || flag == "--x" || flag == "--y") {
      double& target = flag == "--scale" ? options.scale : flag == "--x" ? options.x : options.y;
      if (auto problem = number(target)) return *problem;
      if (flag == "--scale" && !(options.scale > 0 && options.scale <= 8)) {
        return "--scale takes a number above 0 and at most 8";
      }
      hasX = hasX || flag == "--x";
      hasY = hasY || flag == "--y";
      continue;
    }
    const auto text = value();
    if (!text || text->empty()) return flag + " needs a value";
    if (flag == "--data-dir") {
      options.dataDir = *text;
    } else if (flag == "--device") {
      if (*text != "phone" && *text != "phone-classic" && *text != "tablet") {
        return "unknown device '" + *text + "' (expected phone, phone-classic or tablet)";
      }
      options.device = *text;
    } else if (flag == "--appearance") {
      if (*text != "light" && *text != "dark") return "--appearance takes light or dark";
      options.colorScheme = *text == "dark" ? platform::widgets::ColorScheme::dark
                                            : platform::widgets::ColorScheme::light;
    } else if (flag == "--kind") {
      kind = *text;
    } else if (flag == "--family") {
      family = *text;
    } else if (flag == "--instance") {
      const auto colon = text->rfind(':');
      const auto instance = colon == std::string::npos
                                ? std::nullopt
                                : parseInstance(text->substr(0, colon), text->substr(colon + 1));
      if (!instance) return "--instance takes KIND:FAMILY, not '" + *text + "'";
      options.instances.push_back(*instance);
    } else if (flag == "--request") {
      static const std::map<std::string, TimelineRequest> kRequests = {
          {"placeholder", TimelineRequest::placeholder},
          {"snapshot", TimelineRequest::snapshot},
          {"timeline", TimelineRequest::timeline}};
      const auto found = kRequests.find(*text);
      if (found == kRequests.end()) return "--request takes placeholder, snapshot or timeline";
      options.render.request = found->second;
    } else if (flag == "--redaction") {
      if (*text != "placeholder" && *text != "privacy") {
        return "--redaction takes placeholder or privacy";
      }
      options.render.redactionReasons =
          options.render.redactionReasons |
          (*text == "placeholder" ? RedactionReasons::placeholder() : RedactionReasons::privacy());
    } else if (flag == "--mode") {
      static const std::map<std::string, WidgetRenderingMode> kModes = {
          {"fullColor", WidgetRenderingMode::fullColor},
          {"accented", WidgetRenderingMode::accented},
          {"vibrant", WidgetRenderingMode::vibrant}};
      const auto found = kModes.find(*text);
      if (found == kModes.end()) return "--mode takes fullColor, accented or vibrant";
      options.render.renderingMode = found->second;
    } else if (flag == "--out") {
      options.out = *text;
    } else if (flag == "--in") {
      options.in = *text;
    } else if (flag == "--socket") {
      options.socket = *text;
    } else if (flag == "--launch") {
      options.launch = *text;
    } else if (flag == "--timeout") {
      const auto milliseconds = parseNumber(*text);
      if (!milliseconds || *milliseconds < 1 || *milliseconds > 3'600'000) {
        return "--timeout takes a positive number of milliseconds";
      }
      options.timeoutMilliseconds = static_cast<int>(*milliseconds);
    } else {
      return "unknown argument '" + flag + "'";
    }
  }
  if (!command) return "no command";
  options.command = *command;
  options.render.colorScheme = options.colorScheme;
  using Command = QuilletOptions::Command;
  if (*command == Command::render || *command == Command::tap) {
    const auto instance = parseInstance(kind, family);
    if (!instance) return "the command needs --kind and --family (a family such as systemSmall)";
    options.instances = {*instance};
    options.render.family = instance->family;
  }
  if (*command == Command::render && !options.out) return "render needs --out";
  if (*command == Command::serve && options.instances.empty()) return "serve needs --instance";
  if (*command == Command::tap && !(hasX && hasY)) return "tap needs --x and --y";
  return options;
}

}  // namespace quillet
