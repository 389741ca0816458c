#include "platform/foundation/number_formatter.hpp"

#include <gtest/gtest.h>
#include <unicode/numberformatter.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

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

// ICU itself with the formatter's settings: what every text must equal, whichever path wrote it.
std::string numberFormatterTestIcuText(const char* locale, int digits, double value) {
  UErrorCode status = U_ZERO_ERROR;
  const auto format = icu::number::NumberFormatter::withLocale(icu::Locale::createCanonical(locale))
                          .precision(icu::number::Precision::fixedFraction(digits))
                          .roundingMode(UNUM_ROUND_DOWN)
                          .grouping(UNUM_GROUPING_AUTO)
                          .sign(UNUM_SIGN_NEGATIVE);
  std::string text;
  format.formatDouble(value, status).toString(status).toUTF8String(text);
  EXPECT_TRUE(U_SUCCESS(status)) << locale;
  return text;
}

// Values of every size and sign, with fractions that binary cannot hold exactly and values right
// at the cut (x.x9999...), in locales with other separators, grouping rules, minus signs and
// digits (Arabic, Bengali and Devanagari digits go through ICU; the texts must not change).
TEST(NumberFormatterTest, WritesWhatIcuWritesInEveryLocale) {
  const char* const locales[] = {"en_US", "de_DE", "fr_FR",           "es_ES", "pt_PT", "en_IN",
                                 "hi_IN", "de_CH", "sv_SE",           "fi_FI", "he_IL", "fa_IR",
                                 "ar_EG", "ar",    "bn_BD",           "mr_IN", "ru_RU", "ja_JP",
                                 "pl_PL", "it_IT", "en@numbers=arab", "nb_NO"};
  std::vector<double> values = {0.0,
                                -0.0,
                                0.3,
                                1.15,
                                2.675,
                                -0.05,
                                9.995,
                                0.999,
                                1e-7,
                                1e-30,
                                999.99,
                                1e14,
                                999999999999999.9,
                                1e15,
                                1e300,
                                -1e300,
                                5e-324,
                                12345.0,
                                123456789.5};
  std::uint64_t state = 42;  // a fixed sequence: the same values on every run
  for (int i = 0; i < 400; ++i) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    const double mantissa = static_cast<double>(state >> 11) / 9007199254740992.0;  // [0, 1)
    const int exponent = static_cast<int>((state >> 3) % 22) - 6;
    values.push_back((state & 1 ? -1 : 1) * mantissa * std::pow(10.0, exponent));
  }
  for (const char* locale : locales) {
    for (const int digits : {0, 1, 2, 3}) {
      const NumberFormatter formatter(Locale(locale), digits);
      for (const double value : values) {
        ASSERT_EQ(formatter.string(value), numberFormatterTestIcuText(locale, digits, value))
            << locale << " digits " << digits << " value " << value;
      }
    }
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
