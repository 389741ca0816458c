/*
 * Converts text between UTF-8 and UTF-16 and records where each UTF-16 unit lands in the UTF-8
 * bytes. Utf16IndexMap encodes its text once, in the constructor, filling the bytes and the offset
 * table in the same pass; both lookups then read only those. utf8FromUtf16 runs that same pass and
 * drops the table, so its bytes match those of a map.
 */
#include "platform/graphics/text_index.hpp"

#include <algorithm>

#include "platform/foundation/utf16_cut.hpp"

namespace platform {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

bool isHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool isLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

/// Decodes the code point at `i` of a UTF-16 text; `units` gets 1 or 2.
char32_t decodeUtf16(std::u16string_view s, std::size_t i, std::size_t& units) {
  char16_t u = s[i];
  units = 1;
  if (isHighSurrogate(u) && i + 1 < s.size() && isLowSurrogate(s[i + 1])) {
    units = 2;
    // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
  }
  if (isHighSurrogate(u) || isLowSurrogate(u)) return kReplacement;
  return u;
}

}  // namespace

std::u16string utf16FromUtf8(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    // The one decoder every count and cut of UTF-8 text reads (utf16_cut.hpp, invariant 1).
    const Utf8Character character = decodeUtf8(s, i);
    const char32_t c = character.codePoint;
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
    i += character.bytes;
  }
  return out;
}

std::string utf8FromUtf16(std::u16string_view s) {
  return Utf16IndexMap(s).utf8();
}

Utf16IndexMap::Utf16IndexMap(std::u16string_view s) {
  utf8_.reserve(s.size());
  byteOffsets_.reserve(s.size() + 1);
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t units = 1;
    char32_t c = decodeUtf16(s, i, units);
    // Both halves of a pair get the offset of their character: "a", U+1F600, "b" records 0, 1, 1,
    // 5 and then 6 for the end.
    for (std::size_t k = 0; k < units; ++k) {
      byteOffsets_.push_back(static_cast<std::uint32_t>(utf8_.size()));
    }
    appendUtf8(utf8_, c);
    i += units;
  }
  byteOffsets_.push_back(static_cast<std::uint32_t>(utf8_.size()));
}

std::size_t Utf16IndexMap::utf8Offset(std::size_t index) const {
  // The last entry is the end offset and exists even for an empty text, so the clamp has something
  // to land on.
  return byteOffsets_[std::min(index, byteOffsets_.size() - 1)];
}

std::size_t Utf16IndexMap::utf16Index(std::size_t offset) const {
  if (offset >= utf8_.size()) return utf16Length();
  auto it = std::upper_bound(byteOffsets_.begin(), byteOffsets_.end(),
                             static_cast<std::uint32_t>(offset));
  // The last entry not past the offset belongs to its character, but may be the second half of a
  // pair, hence the step back. With offsets 0, 1, 1, 5, 6, byte 3 finds entry 2 and returns 1.
  std::size_t k = static_cast<std::size_t>(it - byteOffsets_.begin()) - 1;
  while (k > 0 && byteOffsets_[k - 1] == byteOffsets_[k]) --k;
  return k;
}

}  // namespace platform
