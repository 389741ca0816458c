/*
 * Converts a mixed string between UTF-8 and UTF-16, feeds broken input to both converters, then
 * translates offsets between the two encodings through Utf16IndexMap. The first and last tests
 * share one string of 7 bytes and 4 units, so changing it moves every expected offset.
 */
#include "platform/graphics/text_index.hpp"

#include <gtest/gtest.h>

namespace platform {
namespace {

// "a😀é" : 'a' (1 byte, 1 unit), U+1F600 (4 bytes, 2 units), U+00E9 (2 bytes, 1 unit).
const std::string kMixed = "a\xF0\x9F\x98\x80\xC3\xA9";

TEST(TextIndexTest, ConvertsBothWays) {
  std::u16string utf16 = utf16FromUtf8(kMixed);
  ASSERT_EQ(utf16.size(), 4u);
  // U+1F600 less 0x10000 is 0xF600: its high ten bits, 0x3D, give 0xD83D, and its low ten, 0x200,
  // give 0xDE00.
  EXPECT_EQ(utf16[1], 0xD83D);
  EXPECT_EQ(utf16[2], 0xDE00);
  EXPECT_EQ(utf8FromUtf16(utf16), kMixed);
}

TEST(TextIndexTest, MalformedInputBecomesReplacementCharacters) {
  // One U+FFFD stands for each refused byte, not for each sequence: the cut E2 82 yields two.
  struct Row {
    const char* what;
    std::string utf8;
    std::u16string expected;
  } rows[] = {
      {"lone continuation byte", "a\x80z", u"a\uFFFDz"},
      {"cut multi-byte sequence at the end", "ab\xE2\x82", u"ab\uFFFD\uFFFD"},
      {"overlong slash", "\xC0\xAF", u"\uFFFD\uFFFD"},
      {"encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(utf16FromUtf8(row.utf8), row.expected) << row.what;
  }
  EXPECT_EQ(utf8FromUtf16(u"x\xD800y"), "x\xEF\xBF\xBDy");  // unpaired surrogate
}

TEST(TextIndexTest, MapsIndexesAcrossASurrogatePair) {
  Utf16IndexMap map(utf16FromUtf8(kMixed));
  EXPECT_EQ(map.utf8(), kMixed);
  struct Row {
    std::size_t utf16;
    std::size_t utf8;
  } forward[] = {
      {0, 0}, {1, 1}, {2, 1},  // inside the pair: the start of the emoji
      {3, 5}, {4, 7}, {9, 7},  // past the end: clamped
  };
  for (const auto& row : forward) EXPECT_EQ(map.utf8Offset(row.utf16), row.utf8) << row.utf16;
  // Byte 6 is the second byte of U+00E9, so it maps back to that character's unit, 3.
  struct Back {
    std::size_t utf8;
    std::size_t utf16;
  } backward[] = {
      {0, 0}, {1, 1}, {3, 1},  // inside the emoji's bytes: its first unit
      {5, 3}, {6, 3}, {7, 4}, {99, 4},
  };
  for (const auto& row : backward) EXPECT_EQ(map.utf16Index(row.utf8), row.utf16) << row.utf8;
  EXPECT_EQ(map.utf16Length(), 4u);
}

}  // namespace
}  // namespace platform
