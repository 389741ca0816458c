/*
 * Turns the language variables of an environment into an ordered list of language tags, and asks
 * ICU for a locale's name in its own language. Variables are read through a function, so the same
 * list logic serves the process environment or a substitute. LANGUAGE ends the search once one of
 * its entries yields a tag; otherwise a single locale variable decides.
 */
#include "platform/foundation/preferred_languages.hpp"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <string_view>

namespace platform {

namespace {

/// The tag of one locale name from the environment, when it names a language ICU knows.
std::optional<std::string> languageTagOf(std::string_view name) {
  if (name.empty() || name == "C" || name == "POSIX" || name.starts_with("C.")) return std::nullopt;
  const Locale locale{std::string(name)};
  if (!locale.isKnown()) return std::nullopt;
  std::string tag = locale.languageTag();
  if (tag.empty()) return std::nullopt;
  return tag;
}

}  // namespace

std::vector<std::string> preferredLanguages(const EnvironmentReader& environment) {
  std::vector<std::string> tags;
  if (const auto list = environment("LANGUAGE")) {
    std::string_view rest = *list;
    while (!rest.empty()) {
      const auto colon = rest.find(':');
      if (auto tag = languageTagOf(rest.substr(0, colon))) tags.push_back(std::move(*tag));
      // Without a colon the rest becomes empty and ends the loop; "de::en" yields an empty middle
      // entry, which languageTagOf drops.
      rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    }
    if (!tags.empty()) return tags;
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const auto value = environment(name);
    // An empty variable counts as unset, so an empty LC_ALL passes the choice to LC_MESSAGES.
    if (!value || value->empty()) continue;
    if (auto tag = languageTagOf(*value)) tags.push_back(std::move(*tag));
    break;  // the first one set decides, as it does for the locale
  }
  return tags;
}

std::vector<std::string> preferredLanguages() {
  return preferredLanguages([](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  });
}

std::string localeDisplayName(const Locale& locale) {
  const icu::Locale icuLocale(locale.identifier().c_str());
  if (icuLocale.isBogus()) return {};
  icu::UnicodeString name;
  icuLocale.getDisplayName(icuLocale, name);
  std::string text;
  name.toUTF8String(text);
  return text;
}

}  // namespace platform
