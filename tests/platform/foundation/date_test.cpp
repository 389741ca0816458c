/*
 * Checks the shift between Unix time and the 2001 reference date, and interval arithmetic: 10 + 5
 * - 3 = 12.
 */
#include "platform/foundation/date.hpp"

#include <gtest/gtest.h>

TEST(DateTest, ConvertsBetweenUnixTimeAndTheReferenceDate) {
  // 2001-01-01 00:00:00 UTC is Unix time 978307200.
  EXPECT_EQ(platform::Date::fromUnixTime(978307200).sinceReferenceDate, 0);
  EXPECT_EQ(platform::Date{60}.unixTime(), 978307260);
  EXPECT_EQ(platform::Date{10}.addingTimeInterval(5).timeIntervalSince(platform::Date{3}), 12);
}
