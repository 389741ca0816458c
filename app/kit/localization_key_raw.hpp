#pragma once

// The typed table's key texts and the way back from them, for the table itself and for tests
// (which check every key against the table's file and name a key in their messages). No file of
// app/ but the typed table's own includes this: a screen that could turn text into a key could
// look up a key it rebuilt from names (the typed_texts check).

#include <optional>
#include <span>
#include <string_view>

#include "app/kit/localization_key.hpp"

namespace korvane {

/// The key text, e.g. "Common__StartInfo".
std::string_view rawValue(LocalizationKey key);

/// The key whose text is exactly `raw` (case-sensitive), or nothing.
std::optional<LocalizationKey> localizationKeyFromRawValue(std::string_view raw);

/// Every key, in declaration order.
std::span<const LocalizationKey> allLocalizationKeys();

}  // namespace korvane
