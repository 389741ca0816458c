#pragma once

// What quillet was asked to do: the command and its flags (see quillet_command.hpp).

#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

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
std::variant<QuilletOptions, std::string> parseQuilletOptions(
    const std::vector<std::string>& arguments);

inline constexpr const char* kQuilletUsage =
    "usage: quillet [--data-dir D] [--device phone|phone-classic|tablet] [--scale N]\n"
    "               [--appearance light|dark] COMMAND\n"
    "       quillet --help\n"
    "  list\n"
    "  render --kind K --family F --out X.png [--request placeholder|snapshot|timeline]\n"
    "         [--redaction placeholder|privacy] [--mode fullColor|accented|vibrant]\n"
    "         [--any-family] [--display-list]\n"
    "  serve --instance K:F [--instance K:F ...] [--out DIR]\n"
    "  tap --kind K --family F --x X --y Y [--in DIR] [--socket PATH] [--launch CMD]\n"
    "      [--timeout MS]\n";

}  // namespace quillet
