/*
 * Checks a shortcut that tells whether a number would show the same digits as the one before it.
 * ShownDigits::of shifts the value by the number of fraction digits and cuts toward zero, or
 * returns nothing when the result is uncertain. ShownDigits::unchanged compares that count and the
 * precision with the previous call, and an unknown count matches nothing.
 */
#include "app/core/shown_digits.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>

namespace korvane {
namespace {

TEST(ShownDigitsTest, DigitsAreCutTowardZeroAndUnknownNearACut) {
  struct Row {
    double value;
    int fractionDigits;
    // The digits as one whole number: 12.34 with one fraction digit becomes 123. std::nullopt
    // means the shortcut gives no answer.
    std::optional<std::int64_t> digits;
    const char* why;
  };
  const Row rows[] = {
      {0, 1, 0, "at rest: exactly nothing"},
      {12.34, 1, 123, "cut, not rounded"},
      {12.39, 1, 123, "cut, not rounded up"},
      {12.39, 0, 12, "whole numbers"},
      {0.35, 1, 3, "a tenth the double holds a little below"},
      {1234567.8912, 2, 123456789, "large values keep their last places"},
      {2.3, 1, std::nullopt, "2.3 * 10 is 22.999...: only the formatter knows"},
      {23, 0, 23, "a whole number with no fraction digits is exact"},
      {23, 1, std::nullopt, "exactly on a cut"},
      {22.9999999999, 0, 22, "cut toward zero with no fraction digits: exact"},
      {22.9999999999999, 1, std::nullopt, "within noise below a cut"},
      {-0.5, 1, std::nullopt, "negative: the formatter writes its sign"},
      {-0.0, 0, std::nullopt, "negative zero: the formatter's sign rules decide"},
      {1e20, 1, std::nullopt, "beyond what is counted"},
      {0x1p53, 0, std::nullopt, "past the doubles' whole numbers"},
      {std::numeric_limits<double>::quiet_NaN(), 0, std::nullopt, "not a number"},
      {std::numeric_limits<double>::infinity(), 1, std::nullopt, "infinite"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ShownDigits::of(row.value, row.fractionDigits), row.digits) << row.why;
  }
}

TEST(ShownDigitsTest, OnlyAKnownRepeatAtTheSamePrecisionIsUnchanged) {
  struct Step {
    double value;
    int fractionDigits;
    bool unchanged;
    const char* why;
  };
  const Step steps[] = {
      {12.31, 1, false, "the first value is always formatted"},
      {12.38, 1, true, "the same tenth"},
      {12.41, 1, false, "the next tenth"},
      {12.41, 0, false, "another precision"},
      {12.9, 0, true, "the same whole number"},
      {13, 1, false, "a cut is formatted"},
      {13, 1, false, "and again: unknown never matches"},
      {13.2, 0, false, "the first known value after an unknown one"},
      {13.3, 0, true, "then repeats match again"},
  };
  // One object lives through the whole table, so each row depends on the rows before it and their
  // order matters. For example, 12.38 repeats the 123 of 12.31, while 12.41 gives 124.
  ShownDigits shown;
  for (const Step& step : steps) {
    EXPECT_EQ(shown.unchanged(step.value, step.fractionDigits), step.unchanged) << step.why;
  }
  // Without this, 13.3 with no fraction digits would repeat the last step and count as unchanged.
  shown.forget();
  EXPECT_FALSE(shown.unchanged(13.3, 0)) << "forgotten: formatted again";
}

}  // namespace
}  // namespace korvane
