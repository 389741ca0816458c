/*
 * Walks UTF-8 text one decoded character at a time and totals the UTF-16 units. Both the count and
 * the cut advance by the byte length the decoder returns, which is at least 1, so their loops end
 * on malformed input too.
 */
#include "platform/foundation/utf16_cut.hpp"

namespace platform {

Utf8Character decodeUtf8(std::string_view text, std::size_t at) {
  static constexpr Utf8Character kMalformed{0xFFFD, 1};
  const auto lead = static_cast<unsigned char>(text[at]);
  const int extra = lead < 0x80           ? 0
                    : (lead >> 5) == 0x6  ? 1
                    : (lead >> 4) == 0xE  ? 2
                    : (lead >> 3) == 0x1E ? 3
                                          : -1;
  // A sequence that runs past the end of the text is malformed: E2 82 alone has extra 2, and 0 + 2
  // >= 2.
  if (extra < 0 || at + static_cast<std::size_t>(extra) >= text.size()) {
    return extra == 0 ? Utf8Character{lead, 1} : kMalformed;
  }
  char32_t c = extra == 0   ? lead
               : extra == 1 ? (lead & 0x1F)
               : extra == 2 ? (lead & 0x0F)
                            : (lead & 0x07);
  // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return kMalformed;
    c = (c << 6) | (next & 0x3F);
  }
  // Overlong forms, surrogates and values past U+10FFFF are malformed too.
  static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  // C0 80 decodes to 0, below the two-byte minimum 0x80, so it is rejected.
  if (c < kMinimum[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return kMalformed;
  return {c, static_cast<std::size_t>(extra) + 1};
}

std::size_t utf16Length(std::string_view text) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Character character = decodeUtf8(text, at);
    units += utf16Units(character.codePoint);
    at += character.bytes;
  }
  return units;
}

std::string cutToUtf16Length(const std::string& text, std::size_t maxLength) {
  std::size_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Character character = decodeUtf8(text, at);
    // Stops at the first character that does not fit, so a leading surrogate pair with maxLength 1
    // gives an empty string.
    if (units + utf16Units(character.codePoint) > maxLength) break;
    units += utf16Units(character.codePoint);
    at += character.bytes;
  }
  return text.substr(0, at);
}

}  // namespace platform
