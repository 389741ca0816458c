#pragma once

// The user's language settings as the system reports them to an app: the ordered list of
// preferred languages, and the display name of a locale.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/locale.hpp"

namespace platform {

/// Reads one environment variable; nothing when it is unset.
using EnvironmentReader = std::function<std::optional<std::string>(const char* name)>;

/// The preferred languages as BCP-47 tags ("de-DE", "en"), most preferred first: the entries of
/// LANGUAGE (a colon-separated list) when it names any, else the first of LC_ALL, LC_MESSAGES and
/// LANG that is set. "C", "POSIX" and names ICU does not know are left out, so nothing but a
/// language tag comes from these variables. Empty when none is left.
std::vector<std::string> preferredLanguages(const EnvironmentReader& environment);
/// The same, from the process environment.
std::vector<std::string> preferredLanguages();

/// The display name of `locale`'s identifier in the locale itself ("Deutsch (Deutschland)");
/// empty when ICU cannot name it.
std::string localeDisplayName(const Locale& locale);

}  // namespace platform
