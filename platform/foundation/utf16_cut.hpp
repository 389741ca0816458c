#pragma once

// Counting and cutting UTF-8 text in UTF-16 units, the unit a text field's ranges and the
// limits of what the app holds count in.
//
// Invariants:
//   1. One decoder reads UTF-8 for every count and cut (decodeUtf8, also behind
//      utf16FromUtf8): a malformed sequence is one U+FFFD of one unit, taking its first byte
//      alone, so a text's length and where it is cut never disagree, whatever its bytes.
//   2. cutToUtf16Length(text, n) is the longest prefix of `text` that ends between two
//      characters and whose utf16Length is at most n.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

/// One character of UTF-8 text as the decoder reads it.
struct Utf8Character {
  /// Its code point; U+FFFD for a malformed sequence.
  char32_t codePoint;
  /// The bytes it takes; 1 for a malformed sequence.
  std::size_t bytes;
};

/// The character that starts at byte `at` of `text` (`at` < `text.size()`).
Utf8Character decodeUtf8(std::string_view text, std::size_t at);

/// The UTF-16 units of a code point: 2 beyond the basic plane (a surrogate pair), else 1.
constexpr std::size_t utf16Units(char32_t codePoint) {
  return codePoint >= 0x10000 ? 2 : 1;
}

/// The length of `text` in UTF-16 units (invariant 1).
std::size_t utf16Length(std::string_view text);

/// `text` cut after at most `maxLength` UTF-16 units, never inside a character (invariant 2).
std::string cutToUtf16Length(const std::string& text, std::size_t maxLength);

}  // namespace platform
