#pragma once

// What quillet was asked to do: the command and its flags (see quillet_command.hpp).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/widgets/environment_values.hpp"
#include "platform/widgets/widget_family.hpp"
#include "platform/widgets/widget_host.hpp"

namespace quillet {

/// One placed widget: a kind (or its suffix) in a family.
struct WidgetInstance {
  std::string kind;
  platform::widgets::WidgetFamily family = platform::widgets::WidgetFamily::systemSmall;
};

struct QuilletOptions {
  enum class Command { list, render, serve, tap, help };
  Command command = Command::list;

  std::optional<std::filesystem::path> dataDir;  // else KORVANE_DATA_DIR, else the default
  std::string device = "phone";
  double scale = 2;
  platform::widgets::ColorScheme colorScheme = platform::widgets::ColorScheme::light;

  // render and tap: the instance; serve: every --instance.
  std::vector<WidgetInstance> instances;
  platform::widgets::RenderOptions render;
  bool anyFamily = false;
  bool printDisplayList = false;
  std::optional<std::filesystem::path> out;  // render: the PNG; serve: the folder
  std::optional<std::filesystem::path> in;   // tap: the folder serve writes to

  // tap
  double x = 0;
  double y = 0;
  std::optional<std::filesystem::path> socket;
  std::optional<std::string> launch;
  std::optional<int> timeoutMilliseconds;
};

/// The options, or the reason they are wrong (printed with the usage).
platform::Result<QuilletOptions, std::string> parseQuilletOptions(
    const std::vector<std::string>& arguments);

/// The usage --help prints: the commands and the flag table's lines.
std::string quilletUsage();

}  // namespace quillet
