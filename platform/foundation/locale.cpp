/*
 * Turns POSIX or ICU locale names into one normalized identifier and answers questions about it by
 * handing that text to ICU on each call. The constructor does the normalizing, so two spellings
 * such as "C" and "POSIX" compare equal afterwards. The current locale is not cached: each call
 * looks at a mutex-guarded override shared by the process first, then at the environment.
 */
#include "platform/foundation/locale.hpp"

#include <unicode/locid.h>
#include <unicode/uloc.h>
#include <unicode/ulocdata.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string_view>

namespace platform {
namespace {

EnvironmentOverride& currentOverride() {
  static EnvironmentOverride slot;
  return slot;
}

// "de_DE.UTF-8@euro" -> "de_DE@euro"; "C" / "POSIX" / "" -> "en_US_POSIX".
std::string normalizedIdentifier(std::string identifier) {
  // The cut comes before the comparison below, so "C.UTF-8" becomes "C" and then "en_US_POSIX". In
  // "de_DE.UTF-8@euro" the dot is at 5 and the "@" at 11, so six characters go and the modifier
  // stays.
  const auto dot = identifier.find('.');
  if (dot != std::string::npos) {
    const auto at = identifier.find('@', dot);
    identifier.erase(dot, at == std::string::npos ? std::string::npos : at - dot);
  }
  if (identifier.empty() || identifier == "C" || identifier == "POSIX") return "en_US_POSIX";
  return identifier;
}

}  // namespace

std::optional<std::string> EnvironmentOverride::get() const {
  std::lock_guard lock(mutex_);  // guards value_
  return value_;
}

void EnvironmentOverride::set(std::optional<std::string> value) {
  std::lock_guard lock(mutex_);  // guards value_
  value_ = std::move(value);
}

Locale::Locale(std::string identifier) : identifier_(normalizedIdentifier(std::move(identifier))) {}

std::string Locale::languageTag() const {
  char tag[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  // With strict false, ICU leaves out subtags it cannot express instead of failing.
  uloc_toLanguageTag(identifier_.c_str(), tag, sizeof tag, false, &status);
  return U_FAILURE(status) ? std::string() : std::string(tag);
}

bool Locale::isKnown() const {
  // ICU accepts any text as a locale and falls back to its root data; a known language (and
  // region, when one is named) is what makes the identifier mean something.
  char part[ULOC_FULLNAME_CAPACITY] = {};
  UErrorCode status = U_ZERO_ERROR;
  uloc_getLanguage(identifier_.c_str(), part, sizeof part, &status);
  if (U_FAILURE(status) || part[0] == '\0' || *uloc_getISO3Language(identifier_.c_str()) == '\0') {
    return false;
  }
  const std::string_view language(part);
  if (language.size() > 3 || identifier_.find_first_of(" /\\") != std::string::npos) return false;
  status = U_ZERO_ERROR;
  // This overwrites `part`, which `language` still points into, so `language` must not be read
  // from here on.
  const auto regionLength = uloc_getCountry(identifier_.c_str(), part, sizeof part, &status);
  if (U_FAILURE(status)) return false;
  const std::string_view region(part, static_cast<std::size_t>(regionLength));
  // Area codes such as the 419 in "es_419" are accepted on their digits alone, without the ISO
  // country lookup.
  const bool numericRegion =
      !region.empty() && std::all_of(region.begin(), region.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c)) != 0;
      });
  return region.empty() || numericRegion || *uloc_getISO3Country(identifier_.c_str()) != '\0';
}

Locale Locale::current() {
  // A pinned empty text still counts as set and gives "en_US_POSIX"; only nullopt lets the
  // environment decide.
  if (std::optional<std::string> pinned = currentOverride().get()) return Locale(*pinned);
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return Locale(value);
  }
  return Locale("en_US_POSIX");
}

void Locale::setCurrentOverride(std::optional<std::string> identifier) {
  currentOverride().set(std::move(identifier));
}

bool Locale::usesMetricSystem() const {
  UErrorCode status = U_ZERO_ERROR;
  const UMeasurementSystem system = ulocdata_getMeasurementSystem(identifier_.c_str(), &status);
  // An unknown locale falls back to the root data (metric), which is also the right guess.
  return U_FAILURE(status) || system != UMS_US;
}

std::string Locale::uppercased(std::string_view text) const {
  // Upper-casing can change the length ("ß" becomes "SS"), so the text is converted as a whole,
  // not in place.
  icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
  unicode.toUpper(icu::Locale(identifier_.c_str()));
  std::string out;
  unicode.toUTF8String(out);
  return out;
}

}  // namespace platform
