/*
 * Builds the two footer texts from system queries, keeping the joining rules in free functions
 * whose result depends on their arguments alone.
 */
#include "app/modules/support_mail/support_mail_device_texts.hpp"

#include "platform/foundation/locale.hpp"
#include "platform/foundation/operating_system.hpp"
#include "platform/foundation/preferred_languages.hpp"

namespace korvane {

SupportMailDeviceTexts SupportMailDeviceTexts::current(platform::UserInterfaceIdiom idiom) {
  return {supportMailPlatformText(idiom, platform::operatingSystemText()),
          supportMailLocaleText(platform::localeDisplayName(platform::Locale::current()),
                                platform::preferredLanguages())};
}

std::string supportMailPlatformText(platform::UserInterfaceIdiom idiom,
                                    const std::string& systemText) {
  // Any idiom other than pad gives "Phone", not just the phone's own.
  const char* model = idiom == platform::UserInterfaceIdiom::pad ? "Tablet" : "Phone";
  return std::string(model) + " - " + systemText;
}

std::string supportMailLocaleText(const std::string& displayName,
                                  const std::vector<std::string>& preferredLanguages) {
  // The name is tested first, so a language without a name gives an empty text rather than a stray
  // " , en-US".
  if (displayName.empty()) return {};
  if (preferredLanguages.empty()) return displayName;
  return displayName + " , " + preferredLanguages.front();
}

}  // namespace korvane
