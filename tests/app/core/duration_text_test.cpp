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
    HourDigits hours;
    const char* expected;
  } rows[] = {
      {0, HourDigits::whenNeeded, "00:00"},           // zero
      {0, HourDigits::always, "00:00:00"},            // zero with forced hours
      {59.9, HourDigits::whenNeeded, "00:59"},        // fractions are cut, never rounded up
      {3599, HourDigits::whenNeeded, "59:59"},        // last value without hours
      {3599.99, HourDigits::whenNeeded, "59:59"},     // ... even a hair below the hour
      {3600, HourDigits::whenNeeded, "01:00:00"},     // an hour shows hours without the flag
      {45296, HourDigits::whenNeeded, "12:34:56"},    // every part
      {360000, HourDigits::whenNeeded, "100:00:00"},  // three hour digits
      {5, HourDigits::always, "00:00:05"},            // forced hours on a short duration
      {-5, HourDigits::whenNeeded, "00:00"},          // negative: not a duration, reads as 0
      {-5, HourDigits::always, "00:00:00"},           // ... with the flag
      {nan, HourDigits::whenNeeded, "00:00"},         // NaN reads as 0
      {infinity, HourDigits::whenNeeded, "00:00"},    // so does infinity
      {-infinity, HourDigits::always, "00:00:00"},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(hoursMinutesSeconds(row.seconds, row.hours), row.expected)
        << row.seconds << (row.hours == HourDigits::always ? " with hours" : "");
  }
}

TEST(HoursMinutesSecondsTest, HugeDurationIsClampedNotUndefined) {
  EXPECT_EQ(hoursMinutesSeconds(1e300), "2562047788015215:30:07");  // INT64_MAX seconds
}

}  // namespace
}  // namespace korvane
