/*
 * Pins how attributed text stores its attributes as runs while ranges are added, set, removed,
 * replaced and appended. The tests build short strings, edit them by location and length, then
 * read the result back through attributes(), which also reports the extent of the run it found,
 * and through runs(). Neighbours with equal attributes are expected to merge, so run counts are
 * checked as well as values. Each test makes its own strings and shares only the two colours and
 * the two attribute builders below.
 */
#include "platform/graphics/attributed_string.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "platform/graphics/font_catalog.hpp"

namespace platform {
namespace {

// Sets the colour alone and leaves the link absent, so adding the result to a range must not
// disturb a link already there.
TextAttributes colored(Color c) {
  TextAttributes a;
  a.foregroundColor = c;
  return a;
}

TextAttributes linked(std::string url) {
  TextAttributes a;
  a.link = std::move(url);
  return a;
}

const Color kTextRed = Color::rgb(255, 0, 0);
const Color kGreen = Color::rgb(0, 255, 0);

TEST(AttributedStringTest, EffectiveRangeIsTheLongestRunOfEqualAttributes) {
  AttributedString s("hello world", colored(kTextRed));
  // Units 6 to 10 are "world", so the single red run splits into [0, 6) without a link and [6, 11)
  // with one.
  s.addAttributes(linked("https://example.org"), TextRange{6, 5});
  TextRange effective;
  TextAttributes first = s.attributes(0, &effective);
  EXPECT_EQ(effective, (TextRange{0, 6}));
  EXPECT_EQ(first, colored(kTextRed));
  TextAttributes last = s.attributes(10, &effective);
  EXPECT_EQ(effective, (TextRange{6, 5}));
  EXPECT_EQ(last.link, "https://example.org");
  EXPECT_EQ(last.foregroundColor, Paint(kTextRed));  // adding keeps what was there

  // Setting the same attributes back joins the runs again.
  s.setAttributes(colored(kTextRed), TextRange{6, 5});
  s.attributes(0, &effective);
  EXPECT_EQ(effective, (TextRange{0, 11}));
  EXPECT_EQ(s.runs().size(), 1u);
}

TEST(AttributedStringTest, AddingOverSeveralRangesAtOnceEqualsAddingThemOneByOne) {
  // A text whose runs already differ, so that pieces of the ranges fall in different runs.
  AttributedString base("12 km, 3:45 h", colored(kTextRed));
  // Leaves three runs: red [0, 4), green [4, 10) and red [10, 13). A range such as {9, 2} then
  // starts in the green run and ends in the last red one, so adding to it has to split both.
  base.addAttributes(colored(kGreen), TextRange{4, 6});
  const TextAttributes link = linked("https://example.org");
  const std::vector<std::vector<TextRange>> cases = {
      {},                        // nothing to add
      {{0, 2}, {7, 1}, {9, 2}},  // a value text's numbers
      {{0, 13}},                 // the whole text
      {{2, 3}, {5, 4}},          // touching, each across a run's edge
      {{12, 1}},                 // the last character
      {{7, 1}, {0, 2}},          // out of order
      {{0, 3}, {1, 2}},          // overlapping
      {{0, 2}, {5, 0}, {9, 2}},  // one of them empty
  };
  for (const auto& ranges : cases) {
    AttributedString oneByOne = base;
    for (const TextRange& range : ranges) oneByOne.addAttributes(link, range);
    AttributedString atOnce = base;
    atOnce.addAttributes(link, ranges);
    EXPECT_EQ(atOnce, oneByOne) << ranges.size() << " ranges";
    // The run counts must agree too, so that the combined call merges equal neighbours just as the
    // separate calls do.
    EXPECT_EQ(atOnce.runs().size(), oneByOne.runs().size());
  }
}

TEST(AttributedStringTest, SetReplacesAndRemoveClearsOneAttribute) {
  AttributedString s("abcdef", colored(kTextRed));
  s.addAttributes(linked("x"), TextRange{0, 6});
  s.setAttributes(colored(kGreen), TextRange{2, 2});
  EXPECT_FALSE(s.attributes(2).link.has_value());  // set drops what it does not give
  EXPECT_EQ(s.attributes(2).foregroundColor, Paint(kGreen));
  // The removed range covers a red "a" and "b" and only the first half of the green "cd", so the
  // green run must split: index 2 loses its colour and index 3 keeps it.
  s.removeAttribute(TextAttribute::foregroundColor, TextRange{0, 3});
  EXPECT_FALSE(s.attributes(0).foregroundColor.has_value());
  EXPECT_EQ(s.attributes(0).link, "x");
  EXPECT_FALSE(s.attributes(2).foregroundColor.has_value());
  EXPECT_EQ(s.attributes(3).foregroundColor, Paint(kGreen));
  EXPECT_EQ(s.attributes(4).foregroundColor, Paint(kTextRed));
  // Walks the runs in order: each must start where the previous one ended, and together they must
  // reach the end of the text, with no gap or overlap.
  std::size_t covered = 0;
  for (const auto& run : s.runs()) {
    EXPECT_EQ(run.range.location, covered);
    covered += run.range.length;
  }
  EXPECT_EQ(covered, s.length());
}

TEST(AttributedStringTest, RangesCountUtf16UnitsAroundAnEmoji) {
  // "go 😀 now": the emoji takes two units, at 3 and 4.
  AttributedString s("go \xF0\x9F\x98\x80 now");
  // Three units for "go ", two for the emoji and four for " now" make 9, although the UTF-8 text
  // is 11 bytes long.
  EXPECT_EQ(s.length(), 9u);
  s.addAttributes(colored(kTextRed), TextRange{3, 2});
  TextRange effective;
  s.attributes(3, &effective);
  EXPECT_EQ(effective, (TextRange{3, 2}));
  EXPECT_EQ(s.substring(TextRange{3, 2}).string(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(s.substring(TextRange{5, 3}).string(), " no");
  EXPECT_FALSE(s.attributes(5).foregroundColor.has_value());
}

TEST(AttributedStringTest, ReplacedTextInheritsTheAttributesAroundIt) {
  struct Row {
    const char* what;
    TextRange range;
    const char* replacement;
    std::string expectedText;
    std::optional<Paint> expectedColorOfNew;
  } rows[] = {
      {"replacing takes the first replaced character's", {3, 2}, "XYZ", "abcXYZfg", Paint(kGreen)},
      {"inserting takes the character before", {5, 0}, "++", "abcde++fg", Paint(kGreen)},
      {"inserting at the start takes the first character's",
       {0, 0},
       "__",
       "__abcdefg",
       std::nullopt},
  };
  for (const Row& row : rows) {
    AttributedString s("abcdefg");
    s.setAttributes(colored(kGreen), TextRange{3, 2});  // "de" green
    s.replaceCharacters(row.range, row.replacement);
    EXPECT_EQ(s.string(), row.expectedText) << row.what;
    // The new text starts at the range's location, so that index shows what it inherited. For the
    // insertion at 5, the "e" before is green and the "f" after has no colour, which tells the two
    // sides apart.
    EXPECT_EQ(s.attributes(row.range.location).foregroundColor, row.expectedColorOfNew) << row.what;
  }
  AttributedString s("abc");
  s.replaceCharacters(TextRange{0, 3}, "");
  EXPECT_TRUE(s.empty());
  // Emptied text has no runs at all, not one run of length zero.
  EXPECT_TRUE(s.runs().empty());
}

TEST(AttributedStringTest, ShortenedAddressKeepsLaterAttributesInPlace) {
  // A long address replaced by a shorter text moves the attributes after it.
  AttributedString s("see www.example.org/long today");
  // The address takes units 4 to 23 and a space follows at 24. Replacing its 20 units with 10
  // moves "today" from 25 to 15.
  s.addAttributes(colored(kTextRed), TextRange{25, 5});  // "today"
  s.replaceCharacters(TextRange{4, 20}, "www.exa...");
  EXPECT_EQ(s.string(), "see www.exa... today");
  TextRange effective;
  s.attributes(15, &effective);
  EXPECT_EQ(effective, (TextRange{15, 5}));
}

TEST(AttributedStringTest, AppendAndCompare) {
  AttributedString a("ab", colored(kTextRed));
  a.append(AttributedString("cd", colored(kTextRed)));
  // Appending text with equal attributes must give the same value as building the whole string at
  // once.
  EXPECT_EQ(a, AttributedString("abcd", colored(kTextRed)));
  a.append(AttributedString("e"));
  EXPECT_EQ(a.runs().size(), 2u);
}

TEST(AttributedStringTest, FontsCompareByNameAndSize) {
  FontCatalog catalog({{"A", FontFace{"DejaVu Sans", 700}}});
  TextAttributes big;
  big.font = catalog.font("A", 20);
  AttributedString s("abc", big);
  TextAttributes same;
  // A second lookup of the same name and size must compare equal to the first, or the middle
  // letter would split off into a run of its own.
  same.font = catalog.font("A", 20);
  s.addAttributes(same, TextRange{1, 1});
  EXPECT_EQ(s.runs().size(), 1u);
  same.font = catalog.font("A", 21);
  s.addAttributes(same, TextRange{1, 1});
  EXPECT_EQ(s.runs().size(), 3u);
}

TEST(AttributedStringDeathTest, RangeOutsideTheTextStopsTheProgram) {
  AttributedString s("abc");
  // Three ways past the end of a text of length 3: a range that starts inside but ends at 4, an
  // index equal to the length, and an empty range located at 4. EXPECT_DEATH runs each in a child
  // process, so the string here stays usable.
  EXPECT_DEATH(s.addAttributes(colored(kTextRed), TextRange{2, 2}), "out of bounds");
  EXPECT_DEATH(s.attributes(3), "out of bounds");
  EXPECT_DEATH(s.replaceCharacters(TextRange{4, 0}, "x"), "out of bounds");
}

}  // namespace
}  // namespace platform
