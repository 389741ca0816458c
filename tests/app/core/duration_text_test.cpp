#include "app/core/duration_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace korvane {
namespace {

TEST(HoursMinutesSecondsTest, Table) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  const struct {
    double seconds;
    bool forceHours;
    const char* expected;
  } rows[] = {
      {0, false, "00:00"},           // zero
      {0, true, "00:00:00"},         // zero with forced hours
      {59.9, false, "00:59"},        // fractions are cut, never rounded up
      {3599, false, "59:59"},        // last value without hours
      {3599.99, false, "59:59"},     // ... even a hair below the hour
      {3600, false, "01:00:00"},     // an hour shows hours without the flag
      {45296, false, "12:34:56"},    // every part
      {360000, false, "100:00:00"},  // three hour digits
      {5, true, "00:00:05"},         // forced hours on a short duration
      {-5, false, "00:00"},          // negative: not a duration, reads as 0
      {-5, true, "00:00:00"},        // ... with the flag
      {nan, false, "00:00"},         // NaN reads as 0
      {infinity, false, "00:00"},    // so does infinity
      {-infinity, true, "00:00:00"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(hoursMinutesSeconds(row.seconds, row.forceHours), row.expected)
        << row.seconds << (row.forceHours ? " forced" : "");
  }
}

TEST(HoursMinutesSecondsTest, HugeDurationIsClampedNotUndefined) {
  EXPECT_EQ(hoursMinutesSeconds(1e300), "2562047788015215:30:07");  // INT64_MAX seconds
}

}  // namespace
}  // namespace korvane
