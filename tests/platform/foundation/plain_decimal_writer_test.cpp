#include "platform/foundation/plain_decimal_writer.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace platform {
namespace {

TEST(PlainDecimalWriterTest, CutsTowardZeroAndGroupsAsTheStyleSays) {
  const PlainDecimalStyle english{".", ",", "-", 3, 3, 1};
  const PlainDecimalStyle spanish{",", ".", "-", 3, 3, 2};  // 1234 stays whole
  const PlainDecimalStyle indian{".", ",", "-", 3, 2, 1};
  const PlainDecimalStyle swedish{",", "\u00a0", "\u2212", 3, 3, 1};
  const PlainDecimalStyle ungrouped{".", ",", "-", 0, 0, 1};
  const struct {
    const PlainDecimalStyle* style;
    int digits;
    double value;
    const char* expected;
  } rows[] = {
      {&english, 1, 1234.56, "1,234.5"},
      {&english, 0, 999, "999"},
      {&english, 0, 1234567, "1,234,567"},
      {&english, 2, 0.3, "0.30"},  // the shortest text of 0.3, not 0.29999...
      {&english, 1, 0.3, "0.3"},
      {&english, 2, 1.15, "1.15"},
      {&english, 3, 2.5, "2.500"},  // padded to exactly N digits
      {&english, 1, -0.04, "0.0"},  // cut to zero: no minus
      {&english, 0, -0.0, "0"},
      {&english, 1, -12.99, "-12.9"},
      {&english, 2, 1e-7, "0.00"},
      {&spanish, 0, 1234, "1234"},
      {&spanish, 0, 12345, "12.345"},
      {&spanish, 1, -1234567.25, "-1.234.567,2"},
      {&indian, 0, 1234567, "12,34,567"},
      {&indian, 0, 123456789012, "1,23,45,67,89,012"},
      {&swedish, 1, -1234.5, "\u22121\u00a0234,5"},
      {&ungrouped, 0, 1234567, "1234567"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(plainDecimalText(row.value, row.digits, *row.style), row.expected)
        << row.value << " digits " << row.digits;
  }
}

TEST(PlainDecimalWriterTest, LeavesWhatItCannotWriteToTheCaller) {
  const PlainDecimalStyle style{".", ",", "-", 3, 3, 1};
  for (const double value : {std::numeric_limits<double>::quiet_NaN(),
                             std::numeric_limits<double>::infinity(), -1e15, 1e300}) {
    EXPECT_EQ(plainDecimalText(value, 1, style), std::nullopt) << value;
  }
  EXPECT_EQ(plainDecimalText(1e-300, 1, style), std::nullopt);  // too many leading zeros
  EXPECT_EQ(plainDecimalText(1, -1, style), std::nullopt);
  EXPECT_EQ(plainDecimalText(1, 101, style), std::nullopt);
}

}  // namespace
}  // namespace platform
