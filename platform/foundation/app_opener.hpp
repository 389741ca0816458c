#pragma once

// AppOpener: the one way another program (a widget, the Today widget, the intent handler, a
// tool) hands something to the app: an URL to open, a user activity to continue or an app intent
// to perform.
//
// It sends the request to the app's request socket. When no app listens there it either says
// so or, with a launch command configured, starts that command detached with "--listen" and the
// request appended ("--open-url URL", "--user-activity TYPE" or "--app-intent NAME"); the app
// carries the request out once its launch has finished. The command is split into words once
// (no command substitution, no shell) and the request is appended as separate arguments, so an
// URL is never read by a shell.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/local_request.hpp"
#include "platform/foundation/local_request_client.hpp"

namespace platform {

struct AppOpenerOptions {
  std::filesystem::path socketPath = defaultLocalRequestSocketPath();
  /// The app's start command ("korvane --data-dir D"); none: a missing app is only reported.
  std::optional<std::string> launchCommand;
  std::chrono::milliseconds timeout = LocalRequestClient::kDefaultTimeout;
};

enum class AppOpenOutcome {
  delivered,    // the running app took the request
  launched,     // no app answered; the launch command was started with the request
  notRunning,   // no app answered and there is no launch command
  refused,      // the app answered with an error
  unreachable,  // the socket could not be used, or starting the command failed
};

struct AppOpenResult {
  AppOpenOutcome outcome = AppOpenOutcome::notRunning;
  std::string detail;                 // why, when not delivered
  std::optional<std::string> dialog;  // an app intent's, when delivered
};

class AppOpener {
 public:
  explicit AppOpener(AppOpenerOptions options) : options_(std::move(options)) {}

  AppOpenResult open(const LocalRequest& request) const;

  /// What a launch appends to the command: "--listen", then "--open-url URL",
  /// "--user-activity TYPE" or "--app-intent NAME".
  static std::vector<std::string> launchArguments(const LocalRequest& request);

  /// The command's words: blanks separate them, single and double quotes group them, a
  /// backslash takes the next character as it is; nothing for an empty command or an open
  /// quote.
  static std::optional<std::vector<std::string>> splitCommand(const std::string& command);

 private:
  // Starts the command detached; the reason it could not, if any.
  std::optional<std::string> launch(const LocalRequest& request) const;

  AppOpenerOptions options_;
};

}  // namespace platform
