#pragma once

// ExtensionContext: what an extension may ask of the system. Here: open an URL in the app. The
// URL goes only to our own app, over its private request socket (AppOpener), never through a
// system-wide scheme registration; with a launch command configured a missing app is started.

#include <functional>
#include <optional>
#include <string>

#include "platform/foundation/app_opener.hpp"

namespace platform::today {

class ExtensionContext {
 public:
  explicit ExtensionContext(AppOpenerOptions options) : opener_(std::move(options)) {}

  /// Hands `url` to the app; `completion`, when given, learns whether the app took it (delivered
  /// or launched). Main thread.
  void open(const std::string& url, std::function<void(bool)> completion = {});

  /// How the last open() went; nothing before the first.
  const std::optional<AppOpenResult>& lastOpenResult() const { return lastOpenResult_; }

 private:
  AppOpener opener_;
  std::optional<AppOpenResult> lastOpenResult_;
};

}  // namespace platform::today
