#pragma once

// TripNameLimit: how long a trip's name may be. Every place that names a trip keeps this one
// rule: the name fields of the paused trip (phone and tablet), the saved trip's rename, the
// recorder and the cloud mirror. Lengths are in UTF-16 units, the unit a text field's ranges
// count in, so "a character" here is what the keyboard's edits address. length() and fitted()
// read a name with the one decoder of platform/foundation/utf16_cut.hpp (invariant 1), so a
// fitted name is never longer than kMaxLength, whatever its bytes.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/graphics/text_index.hpp"

namespace korvane {

struct TripNameLimit {
  /// The longest name a trip holds, in UTF-16 units.
  static constexpr std::size_t kMaxLength = 50;

  /// The name's length in UTF-16 units.
  static std::size_t length(std::string_view name);

  /// Whether a field holding `current` may replace `range` (UTF-16 units) with `replacement`:
  /// when the name after the edit is at most kMaxLength long, or shorter than `current`, so a
  /// name stored longer (by an earlier build) can always be mended. Any other edit, typed or
  /// pasted, is refused whole; nothing is cut.
  static bool allowsEdit(std::string_view current, platform::TextRange range,
                         std::string_view replacement);

  /// `name` cut after kMaxLength UTF-16 units, never inside a character: for a name that comes
  /// from no field (the recorder's, the cloud's).
  static std::string fitted(const std::string& name);
};

}  // namespace korvane
