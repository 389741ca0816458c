#pragma once

// Conversions between UTF-8 (what Pango and most of the program use) and UTF-16 (the unit
// in which attributed-string ranges, regular-expression matches and text positions count).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/regular_expression.hpp"

namespace platform {

/// A range of UTF-16 code units: the type regular-expression matches report, so a match can
/// address an attributed string directly.
using TextRange = Utf16Range;

/// The index just past the range.
constexpr std::size_t rangeEnd(const TextRange& range) {
  return range.location + range.length;
}

/// UTF-8 to UTF-16; each malformed byte sequence becomes U+FFFD.
std::u16string utf16FromUtf8(std::string_view utf8);
/// UTF-16 to UTF-8; each unpaired surrogate becomes U+FFFD.
std::string utf8FromUtf16(std::u16string_view utf16);

/// Maps positions between a UTF-16 text and its UTF-8 encoding, both ways.
/// A UTF-16 index inside a surrogate pair maps to the start of its character; a UTF-8 offset
/// inside a multi-byte sequence maps to the first UTF-16 unit of that character.
class Utf16IndexMap {
 public:
  explicit Utf16IndexMap(std::u16string_view utf16);

  const std::string& utf8() const { return utf8_; }
  std::size_t utf16Length() const { return byteOffsets_.size() - 1; }
  /// Byte offset in utf8() of UTF-16 index `index` (clamped to the end).
  std::size_t utf8Offset(std::size_t utf16Index) const;
  /// UTF-16 index of byte offset `offset` in utf8() (clamped to the end).
  std::size_t utf16Index(std::size_t utf8Offset) const;

 private:
  std::string utf8_;
  std::vector<std::uint32_t> byteOffsets_;  // per UTF-16 unit, plus one for the end
};

}  // namespace platform
