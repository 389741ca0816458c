#pragma once

// The footer of the support mail names the device and the locale, so that support can tell
// which build of the platform a report comes from. Only generic texts go in: the model's idiom,
// the operating system's name and version, the locale's display name and a language tag; never
// the host name, the login name, a path or a raw environment value.

#include <string>
#include <vector>

#include "platform/ui/device_profile.hpp"

namespace korvane {

struct SupportMailDeviceTexts {
  std::string platform;  // "Phone - Debian GNU/Linux 12"
  std::string locale;    // "English (United States) , en-US"

  /// The texts of this device: its idiom, the operating system, the current locale and the
  /// preferred languages.
  static SupportMailDeviceTexts current(platform::UserInterfaceIdiom idiom);
};

/// The generic model of the idiom ("Phone", "Tablet"), "-", and the system text.
std::string supportMailPlatformText(platform::UserInterfaceIdiom idiom,
                                    const std::string& systemText);

/// The locale's display name followed by " , " and the first preferred language; the display
/// name alone without a preferred language; empty without a display name.
std::string supportMailLocaleText(const std::string& displayName,
                                  const std::vector<std::string>& preferredLanguages);

}  // namespace korvane
