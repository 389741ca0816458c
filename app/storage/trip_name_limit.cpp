/*
 * Judges an edit by UTF-16 lengths alone, without building the edited name.
 */
#include "app/storage/trip_name_limit.hpp"

#include <algorithm>

#include "platform/foundation/utf16_cut.hpp"

namespace korvane {

std::size_t TripNameLimit::length(std::string_view name) {
  return platform::utf16Length(name);
}

bool TripNameLimit::allowsEdit(std::string_view current, platform::TextRange range,
                               std::string_view replacement) {
  const std::size_t before = length(current);
  // A location at or past the end replaces nothing, so the subtraction cannot wrap; with before
  // 10, location 8 and length 5 give 2.
  const std::size_t replaced =
      range.location >= before ? 0 : std::min(range.length, before - range.location);
  const std::size_t after = before - replaced + length(replacement);
  // From 60 units, an edit leaving 59 passes, one leaving 60 is refused.
  return after <= kMaxLength || after < before;
}

std::string TripNameLimit::fitted(const std::string& name) {
  return platform::cutToUtf16Length(name, kMaxLength);
}

}  // namespace korvane
