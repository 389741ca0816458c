/*
 * Checks the two ways NumberText writes a double. The call "of" uses fixed form for middle
 * magnitudes, exponent form outside them, and "nan" or "inf" where there is no number; "decimalOf"
 * never uses an exponent and gives an empty text for values that are not finite. Two tables fix
 * the exact layout of chosen values. The later tests send many generated values through both
 * calls, read the texts back with strtod and compare their significant digits with those of
 * std::to_chars.
 */
#include "app/services/export/number_text.hpp"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {
namespace {

// The results are compared as text because -0.0 equals 0.0 as a number and NaN equals nothing, so
// a numeric comparison could not check those rows.
TEST(NumberTextTest, WritesTheShortestTextInTheFilesLayout) {
  struct Case {
    double value;
    const char* text;
  };
  // The rows lie on both sides of the two switches to exponent form. Doubles just above 2^54 are 4
  // apart, so 18014398509481988 is the very next value after 18014398509481984.
  const Case cases[] = {
      {0.0, "0.0"},                        // zero keeps one fraction digit
      {-0.0, "-0.0"},                      // negative zero keeps its sign
      {12.5, "12.5"},                      //
      {-0.25, "-0.25"},                    //
      {55.751244, "55.751244"},            // shortest digits, no binary noise
      {36.0, "36.0"},                      // whole number
      {1234567.0, "1234567.0"},            // large whole number stays fixed
      {0.1 + 0.2, "0.30000000000000004"},  // shortest text that reads back the same double
      {1.2345, "1.2345"},                  //
      {0.0001, "0.0001"},                  // the smallest magnitude in fixed form
      {0.00012, "0.00012"},                //
      {0.00001, "1e-05"},                  // below 0.0001: exponent form, one digit, no point
      {2.5e-06, "2.5e-06"},                // several digits carry a point
      {-3.75e-05, "-3.75e-05"},            //
      {1e-100, "1e-100"},                  // three exponent digits
      {5e-324, "5e-324"},                  // smallest subnormal
      {18014398509481984.0, "18014398509481984.0"},                     // 2^54 itself is fixed
      {18014398509481988.0, "1.8014398509481988e+16"},                  // above 2^54: exponent form
      {1e300, "1e+300"},                                                //
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},  // an empty trip's minimum
      {std::nan(""), "nan"},                                            //
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::of(c.value), c.text) << "value " << c.text;
  }
}

TEST(NumberTextTest, DecimalTextsHaveNoExponentAndNoNonNumbers) {
  struct Case {
    double value;
    std::string text;
  };
  const Case cases[] = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {55.751244, "55.751244"},   // as the files' other texts
      {0.00003, "0.00003"},       // near the equator: the same digits, no exponent
      {-3.75e-05, "-0.0000375"},  //
      {1e-10, "0.0000000001"},    //
      {18014398509481988.0, "18014398509481988.0"},  // above 2^54
      {1e20, "100000000000000000000.0"},             //
      {5e-324, "0." + std::string(323, '0') + "5"},  // the smallest subnormal
      {std::nan(""), ""},                            // not finite: no text at all
      {std::numeric_limits<double>::infinity(), ""},
      {-std::numeric_limits<double>::infinity(), ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText::decimalOf(c.value), c.text) << c.value;
  }
  const double largest = std::numeric_limits<double>::max();
  const std::string text = NumberText::decimalOf(-largest);
  EXPECT_LE(text.size(), NumberText::kMaxDecimalLength);
  EXPECT_EQ(text.substr(0, 18), "-17976931348623157");
  // One sign, 309 whole digits and ".0" make 312 characters. Tiny values can be longer:
  // -2.2250738585072014e-308 needs "-0.", 307 zeros and 17 digits, 327 in all, so the limit cannot
  // be taken from the largest double.
  EXPECT_EQ(text.size(), 1 + 309 + 2u);
  EXPECT_EQ(std::strtod(text.c_str(), nullptr), -largest);
}

TEST(NumberTextTest, EveryTextReadsBackAsTheSameDouble) {
  std::mt19937_64 random(7);
  std::uniform_int_distribution<std::uint64_t> bits;
  int checked = 0;
  while (checked < 20000) {
    // Random bit patterns spread the values over nearly all exponents, while a uniform range of
    // doubles would crowd near its upper end. Patterns that give NaN or infinity are skipped
    // without being counted, as NaN would fail the equality checks below.
    const std::uint64_t raw = bits(random);
    double value;
    std::memcpy(&value, &raw, sizeof value);
    if (!std::isfinite(value)) continue;
    const std::string text = NumberText::of(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    ASSERT_LE(text.size(), NumberText::kMaxLength);
    const std::string decimal = NumberText::decimalOf(value);
    ASSERT_EQ(std::strtod(decimal.c_str(), nullptr), value) << decimal;
    ASSERT_LE(decimal.size(), NumberText::kMaxDecimalLength);
    ASSERT_EQ(decimal.find('e'), std::string::npos) << decimal;
    ++checked;
  }
  // Coordinates and speeds as tracks hold them.
  std::uniform_real_distribution<double> degrees(-180, 180);
  for (int i = 0; i < 20000; ++i) {
    const double value = degrees(random);
    const std::string text = NumberText::of(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    ASSERT_NE(text.find('.'), std::string::npos) << text;
  }
}

// The significant digits of a text: no sign, point, exponent, leading or trailing zeros.
std::string numberTextDigits(std::string_view text) {
  // Without an exponent, find gives npos and substr keeps the whole text. Both -3.75e-05 and
  // -0.0000375 come out as "375", and a zero comes out as an empty text.
  text = text.substr(0, text.find('e'));
  std::string digits;
  for (char c : text) {
    if (c >= '0' && c <= '9' && (c != '0' || !digits.empty())) digits += c;
  }
  while (!digits.empty() && digits.back() == '0') digits.pop_back();
  return digits;
}

TEST(NumberTextTest, DigitsAreTheShortestThatToCharsGivesAtEveryMagnitude) {
  std::vector<double> values;
  // 1e-324 reads as zero and is dropped below, but its upper neighbour, the smallest subnormal, is
  // kept. The neighbours of a power of ten need many digits where the power itself needs one.
  for (int exponent = -324; exponent <= 308; ++exponent) {
    const double power = std::strtod(("1e" + std::to_string(exponent)).c_str(), nullptr);
    for (double value : {power, std::nextafter(power, 0.0), std::nextafter(power, 1e308)}) {
      if (value != 0 && std::isfinite(value)) values.insert(values.end(), {value, -value});
    }
  }
  // These are all the powers of two a double can hold. At most of them the gap to the next lower
  // double is half the gap above, an edge case for finding the shortest digits.
  for (int exponent = -1074; exponent <= 1023; ++exponent) {
    values.push_back(std::ldexp(1, exponent));
  }
  std::mt19937_64 random(11);
  std::uniform_int_distribution<std::uint64_t> bits;
  std::uniform_real_distribution<double> degrees(-180, 180);
  for (int i = 0; i < 20000; ++i) {
    const std::uint64_t raw = bits(random);
    double value;
    std::memcpy(&value, &raw, sizeof value);
    if (std::isfinite(value) && value != 0) values.push_back(value);
    values.push_back(std::round(degrees(random) * 1e7) / 1e7);  // a coordinate read from a file
    // The shift leaves 53 bits, so the whole number converts to a double exactly.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(raw >> 11)));
  }
  for (double value : values) {
    char scientific[NumberText::kMaxLength];
    // std::to_chars writes no terminating zero, so the returned pointer is what marks the end of
    // the text.
    const char* end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                    std::chars_format::scientific)
                          .ptr;
    const std::string expected = numberTextDigits({scientific, end});
    const std::string text = NumberText::of(value);
    const std::string decimal = NumberText::decimalOf(value);
    ASSERT_EQ(numberTextDigits(text), expected) << text;
    ASSERT_EQ(numberTextDigits(decimal), expected) << decimal;
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    ASSERT_EQ(std::strtod(decimal.c_str(), nullptr), value) << decimal;
    ASSERT_EQ(text[0] == '-', value < 0) << text;
  }
}

}  // namespace
}  // namespace korvane
