#pragma once

// tamsel's command line: parsed into TamselOptions or refused with a message that names the bad
// argument.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/trait_collection.hpp"

namespace korvane {

enum class TamselCommand { show, watch, update, tap, help };

struct TamselOptions {
  TamselCommand command = TamselCommand::show;
  std::optional<std::filesystem::path> dataDirectory;  // none: the environment's
  platform::DeviceProfile device = platform::DeviceProfile::phone();
  platform::UserInterfaceStyle appearance = platform::UserInterfaceStyle::light;
  std::optional<std::string> locale;
  double scale = 0;  // 0: the device's
  std::optional<std::filesystem::path> png;
  bool text = false;
  std::optional<std::string> launchCommand;
  std::optional<int> timeoutMilliseconds;  // how long a tap waits for the app's answer
  bool noContext = false;
};

struct TamselUsageError {
  std::string message;
};

/// Parses the arguments after the program name; `environment` looks up KORVANE_LAUNCH.
platform::Result<TamselOptions, TamselUsageError> parseTamselOptions(
    const std::vector<std::string>& arguments,
    const std::function<const char*(const char*)>& environment);

/// The usage --help prints, and a usage error after its message: each command's synopsis and
/// the flag table's lines.
std::string tamselUsageText();

}  // namespace korvane
