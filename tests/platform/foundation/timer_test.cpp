#include "platform/foundation/timer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/testing/task_environment.hpp"

namespace {

using platform::Date;
using platform::Repeats;
using platform::RunLoop;
using platform::Timer;
using platform::testing::TaskEnvironment;

// Records the virtual time of each firing.
struct FiringLog {
  std::vector<double> times;  // seconds since 2001
  Timer::Block block() {
    return [this](Timer&) { times.push_back(RunLoop::main().now().sinceReferenceDate); };
  }
};

TEST(TimerTest, RepeatingTimerFiresOncePerIntervalAtItsPlannedTimes) {
  TaskEnvironment env(Date{100});
  FiringLog log;
  auto timer = Timer::scheduled(1.0, Repeats::yes, log.block());
  env.advance(5);
  EXPECT_EQ(log.times, (std::vector<double>{101, 102, 103, 104, 105}));
  EXPECT_TRUE(timer->isValid());
  EXPECT_EQ(timer->fireDate(), Date{106});
  env.advance(0.5);  // between firings: nothing
  EXPECT_EQ(log.times.size(), 5u);
}

TEST(TimerTest, InvalidateInsideTheBlockStopsIt) {
  TaskEnvironment env;
  int count = 0;
  auto timer = Timer::scheduled(1.0, Repeats::yes, [&](Timer& self) {
    if (++count == 3) self.invalidate();
  });
  env.advance(10);
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(timer->isValid());
  EXPECT_EQ(RunLoop::main().pendingCount(), 0u);
}

TEST(TimerTest, InvalidateFromOutsideStopsItAndReleasesIt) {
  TaskEnvironment env;
  FiringLog log;
  std::weak_ptr<Timer> weak;
  {
    auto timer = Timer::scheduled(1.0, Repeats::yes, log.block());
    weak = timer;
  }
  // The loop keeps a scheduled timer alive after the caller let go of it.
  env.advance(2);
  EXPECT_EQ(log.times.size(), 2u);
  ASSERT_FALSE(weak.expired());
  weak.lock()->invalidate();
  EXPECT_TRUE(weak.expired());  // nothing holds it any more
  env.advance(5);
  EXPECT_EQ(log.times.size(), 2u);
}

TEST(TimerTest, OneShotTimerFiresOnceThenIsInvalid) {
  TaskEnvironment env;
  FiringLog log;
  auto timer = Timer::scheduled(5.0, Repeats::no, log.block());
  env.advance(4.9);
  EXPECT_TRUE(log.times.empty());
  env.advance(10);
  EXPECT_EQ(log.times, std::vector<double>{5});
  EXPECT_FALSE(timer->isValid());
}

TEST(TimerTest, FireRunsNowWithoutMovingTheSchedule) {
  TaskEnvironment env;
  FiringLog log;
  auto repeating = Timer::scheduled(1.0, Repeats::yes, log.block());
  env.advance(0.25);
  repeating->fire();  // at once, as a screen does right after scheduling
  EXPECT_EQ(log.times, std::vector<double>{0.25});
  env.advance(1);
  EXPECT_EQ(log.times, (std::vector<double>{0.25, 1}));  // next firing kept its planned time
  repeating->invalidate();
  repeating->fire();  // an invalid timer does nothing
  EXPECT_EQ(log.times.size(), 2u);

  FiringLog oneShotLog;
  auto oneShot = Timer::scheduled(3.0, Repeats::no, oneShotLog.block());
  oneShot->fire();
  EXPECT_FALSE(oneShot->isValid());  // a fired one-shot timer is spent
  env.advance(5);
  EXPECT_EQ(oneShotLog.times.size(), 1u);
}

TEST(TimerTest, NextFiringIsPlannedFromThePlannedTimeAndSkipsMissedOnes) {
  TaskEnvironment env;
  std::vector<double> times;
  int count = 0;
  auto timer = Timer::scheduled(1.0, Repeats::yes, [&](Timer&) {
    times.push_back(env.now().sinceReferenceDate);
    ++count;
    if (count == 1) env.clock().advance(0.3);  // a slow block: no drift, next still at 2
    if (count == 2) env.clock().advance(2.5);  // now 4.5: the firings of 3 and 4 are missed
  });
  env.advance(6);
  // The missed firings collapse into one late firing, then the timer is back on its grid.
  EXPECT_EQ(times, (std::vector<double>{1, 2, 4.5, 5, 6}));
}

TEST(TimerTest, ARepeatingTimerAcrossAJumpFiresOnceAndPlansItsNextFiringAfterNow) {
  struct Row {
    double intervals;  // length of the jump
    int firings;
    std::uint64_t missed;  // as the block hears it
  };
  const Row rows[] = {{0.5, 0, 0}, {1, 1, 0}, {3.7, 1, 2}, {1e6, 1, 999'999}};
  for (const double interval : {1.0, 0.25}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << row.intervals << " intervals of " << interval << " s");
      TaskEnvironment env(Date{100});
      int firings = 0;
      std::uint64_t missed = 0;
      auto timer = Timer::scheduled(interval, Repeats::yes, [&](Timer& self) {
        ++firings;
        missed = self.missedFirings();
      });
      RunLoop::main().jump(row.intervals * interval);
      EXPECT_EQ(firings, row.firings);
      EXPECT_EQ(missed, row.missed);
      EXPECT_GT(timer->fireDate(), env.now());
      EXPECT_LE(timer->fireDate(), env.now().addingTimeInterval(interval));
      EXPECT_EQ(timer->missedFirings(), 0u) << "only the block's run hears of missed firings";
      timer->invalidate();
    }
  }
}

TEST(TimerTest, ZeroIntervalRepeatingTimerDoesNotStallTheLoop) {
  TaskEnvironment env;
  int count = 0;
  auto timer = Timer::scheduled(0, Repeats::yes, [&](Timer&) { ++count; });
  env.runUntilIdle();  // must return: the interval is raised to a small floor
  env.advance(0.001);
  EXPECT_GT(count, 0);
  EXPECT_LE(count, 11);  // 0.1 ms floor: at most ten firings in a millisecond (plus rounding)
  timer->invalidate();
}

}  // namespace
