#include "platform/foundation/clock.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace {

TEST(ClockTest, VirtualClockMovesOnlyWhenTold) {
  platform::VirtualClock clock(platform::Date{100});
  EXPECT_EQ(clock.now(), platform::Date{100});
  EXPECT_EQ(clock.now(), platform::Date{100});  // reading does not move it
  clock.advance(2.5);
  EXPECT_EQ(clock.now(), platform::Date{102.5});
  clock.set(platform::Date{-3});  // before 2001 is a valid date
  EXPECT_EQ(clock.now(), platform::Date{-3});
}

TEST(ClockTest, SystemClockCountsFromTheReferenceDate) {
  const double unixNow =
      std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  const platform::Date now = platform::SystemClock().now();
  // Same instant, seen 978307200 s later on the Unix scale; a few seconds of slack for a slow
  // machine.
  EXPECT_NEAR(now.sinceReferenceDate, unixNow - 978307200.0, 5.0);
}

}  // namespace
