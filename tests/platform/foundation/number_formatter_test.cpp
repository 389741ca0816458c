#include "platform/foundation/number_formatter.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "tests/platform/foundation/concurrent_calls.hpp"

namespace platform {
namespace {

TEST(NumberFormatterTest, CutsTowardZeroWithExactlyNDigitsAndLocaleGrouping) {
  const struct {
    const char* locale;
    int digits;
    double value;
    const char* expected;
  } rows[] = {
      {"en_US", 1, 1234.56, "1,234.5"},  // grouping; cut, not rounded to 1,234.6
      {"en_US", 1, -1.26, "-1.2"},       // toward zero for negatives too
      {"en_US", 0, 12.99, "12"},
      {"en_US", 1, 36.0, "36.0"},  // exactly N digits, zeros kept
      {"en_US", 1, 22.369363, "22.3"},
      {"en_US", 2, 0.999, "0.99"},
      {"en_US", 1, -0.04, "0.0"},  // cut to zero: no minus sign
      {"en_US", 0, 1234567.0, "1,234,567"},
      {"de_DE", 1, 1234.56, "1.234,5"},  // German separators
      {"en_GB", 1, 1234.56, "1,234.5"},
      {"ja_JP", 1, 1234.56, "1,234.5"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(NumberFormatter(Locale(row.locale), row.digits).string(row.value), row.expected)
        << row.locale << " " << row.value << " digits " << row.digits;
  }
}

TEST(NumberFormatterTest, NonFiniteValuesGiveText) {
  const NumberFormatter formatter(Locale("en_US"), 1);
  EXPECT_EQ(formatter.string(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(formatter.string(std::numeric_limits<double>::infinity()), "∞");
}

TEST(NumberFormatterTest, OneFormatterFromTwoThreadsAtOnce) {
  const NumberFormatter formatter(Locale("en_US"), 1);
  EXPECT_EQ(testing_support::wrongAnswersWhenRunTogether(
                2000, [&] { return formatter.string(1234.56) == "1,234.5"; },
                [&] { return formatter.string(-9.99) == "-9.9"; }),
            0);
}

}  // namespace
}  // namespace platform
