#include "platform/foundation/regular_expression.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "tests/platform/foundation/concurrent_calls.hpp"

namespace platform {
namespace {

std::vector<Utf16Range> ranges(const RegularExpression& expression, std::string_view text) {
  std::vector<Utf16Range> result;
  for (const auto& match : expression.matches(text)) result.push_back(match.utf16);
  return result;
}

TEST(RegularExpressionTest, NumberRunsAsUtf16Ranges) {
  const RegularExpression numbers("[0-9+-]+");
  ASSERT_TRUE(numbers.isValid());
  const struct {
    const char* text;
    std::vector<Utf16Range> expected;
  } rows[] = {
      {"-12.5km", {{0, 3}, {4, 1}}},  // the point is not part of a run
      {"no digits", {}},
      {"", {}},
      {"12 km/h", {{0, 2}}},
      {"\xF0\x9F\x9A\x97 42", {{3, 2}}},  // a car emoji counts two UTF-16 units
      {"\xC3\xA9"
       "7",
       {{1, 1}}},  // é: two UTF-8 bytes, one UTF-16 unit
      {"\xF0\x9F\x9A\x97\xF0\x9F\x9A\x97+1", {{4, 2}}},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(ranges(numbers, row.text), row.expected) << row.text;
  }
}

TEST(RegularExpressionTest, MatchTextIsTheMatchedUtf8) {
  const RegularExpression word("k\\w+");
  const auto matches = word.matches("\xF0\x9F\x9A\x97 km/h kn");
  ASSERT_EQ(matches.size(), 2u);
  EXPECT_EQ(matches[0].text, "km");
  EXPECT_EQ(matches[0].utf16, (Utf16Range{3, 2}));
  EXPECT_EQ(matches[1].text, "kn");
}

TEST(RegularExpressionTest, CaseInsensitiveOption) {
  const RegularExpression plain("trip");
  const RegularExpression anyCase("trip", {.caseInsensitive = true});
  EXPECT_EQ(plain.matches("Trip trip").size(), 1u);
  EXPECT_EQ(anyCase.matches("Trip TRIP trip").size(), 3u);
}

TEST(RegularExpressionTest, PatternThatDoesNotCompileMatchesNothing) {
  const RegularExpression broken("[0-9");
  EXPECT_FALSE(broken.isValid());
  EXPECT_TRUE(broken.matches("123").empty());
}

TEST(RegularExpressionTest, EmptyMatchesDoNotLoopForever) {
  const RegularExpression maybe("x*");
  EXPECT_EQ(maybe.matches("ab").size(), 3u);  // before a, before b, at the end
}

TEST(RegularExpressionTest, Utf16Length) {
  EXPECT_EQ(RegularExpression::utf16Length(""), 0u);
  EXPECT_EQ(RegularExpression::utf16Length("abc"), 3u);
  EXPECT_EQ(RegularExpression::utf16Length("\xF0\x9F\x9A\x97"), 2u);
}

TEST(RegularExpressionTest, SharedBetweenThreads) {
  const RegularExpression numbers("[0-9+-]+");
  EXPECT_EQ(testing_support::wrongAnswersWhenRunTogether(
                1000, [&] { return numbers.matches("a1b22c333").size() == 3; },
                [&] { return numbers.matches("-12.5").size() == 2; }),
            0);
}

}  // namespace
}  // namespace platform
