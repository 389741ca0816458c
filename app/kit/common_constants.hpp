#pragma once

// Process-wide constants many parts share: the status-bar flag (asked of a screen's environment),
// the log file, the fixed web and store addresses, and the app's name and version text. Each is
// made once, on first use (thread-safe), and never changes; the make... functions compute them
// from given inputs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/kit/screen_environment.hpp"
#include "platform/ui/bundle_info.hpp"

namespace korvane {

class CommonConstants {
 public:
  /// True on a phone without a sensor housing, as the environment's device is.
  static bool hidesStatusBar(const ScreenEnvironment& environment);
  /// The log file in the documents folder; absent without a documents folder.
  static const std::optional<std::filesystem::path>& logFileURL();
  static const std::string& privacyPolicyURL();
  static const std::string& termsOfUseURL();
  static const std::string& developerPageURL();
  static const std::string& appStoreURL();
  /// The store page for writing a review: appStoreURL with the one query item
  /// "action=write-review".
  static const std::string& writeStoreReview();
  /// "<short version> (<build>)"; empty when either is missing or not a text.
  static const std::string& appVersionText();
  /// The bundle's name; a bundle without one stops the program.
  static const std::string& appName();
};

/// `url` with its query replaced by exactly `name=value` (the fragment dropped); nothing when
/// `url` is not an absolute URL (scheme "://" host ...).
std::optional<std::string> replacingQuery(std::string_view url, std::string_view name,
                                          std::string_view value);
/// The version text of a bundle (see CommonConstants::appVersionText).
std::string makeAppVersionText(const platform::BundleInfo& info);

}  // namespace korvane
