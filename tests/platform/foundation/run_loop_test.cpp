#include "platform/foundation/run_loop.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/testing/task_environment.hpp"

namespace {

using platform::Date;
using platform::RunLoop;
using platform::testing::TaskEnvironment;

TEST(RunLoopTest, RunUntilIdleDrainsTasksPostedByTasksInOrder) {
  TaskEnvironment env;
  auto& loop = RunLoop::main();
  std::vector<std::string> order;
  loop.post([&] {
    order.push_back("a");
    loop.post([&] {
      order.push_back("a1");
      loop.post([&] { order.push_back("a1x"); });
    });
  });
  loop.post([&] { order.push_back("b"); });
  EXPECT_TRUE(env.runUntilIdle());
  EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "a1", "a1x"}));
  EXPECT_FALSE(env.runUntilIdle());  // nothing left: reports that nothing ran
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(RunLoopTest, RunUntilIdleDoesNotMoveTime) {
  TaskEnvironment env(Date{1000});
  bool ran = false;
  RunLoop::main().asyncAfter(0.5, [&] { ran = true; });
  env.runUntilIdle();
  EXPECT_FALSE(ran);
  EXPECT_EQ(env.now(), Date{1000});
  env.advance(0.5);
  EXPECT_TRUE(ran);
}

TEST(RunLoopTest, DelayedBlocksRunInTimeOrderAtTheirDueDates) {
  TaskEnvironment env(Date{0});
  auto& loop = RunLoop::main();
  std::vector<std::pair<std::string, double>> fired;  // (name, now when it ran)
  auto record = [&](std::string name) {
    return [&fired, &loop, name] { fired.emplace_back(name, loop.now().sinceReferenceDate); };
  };
  loop.asyncAfter(3, record("three"));
  loop.asyncAfter(1, record("one"));
  loop.asyncAfter(2, record("two-first"));
  loop.asyncAfter(2, record("two-second"));  // same due date: order of scheduling
  loop.asyncAfter(-5, record("negative"));   // counts as now
  loop.asyncAfter(1.5, [&] {
    // Scheduled from inside the advance, still within its window.
    loop.asyncAfter(1, record("nested-at-2.5"));
  });
  loop.asyncAfter(10, record("later"));

  env.advance(0.999);
  ASSERT_EQ(fired.size(), 1u);  // only the negative delay: nothing runs before its due date
  env.advance(4.001);
  const std::vector<std::pair<std::string, double>> expected = {
      {"negative", 0},        {"one", 1},   {"two-first", 2}, {"two-second", 2},
      {"nested-at-2.5", 2.5}, {"three", 3},
  };
  EXPECT_EQ(fired, expected);
  EXPECT_EQ(env.now(), Date{5});
  EXPECT_EQ(loop.pendingCount(), 1u);  // "later" still waits
}

TEST(RunLoopTest, DueItemsQueueBehindEarlierPostsAndAheadOfLaterOnes) {
  TaskEnvironment env;
  auto& loop = RunLoop::main();
  std::vector<std::string> order;
  loop.asyncAfter(0, [&] { order.push_back("due"); });
  loop.post([&] { order.push_back("posted"); });
  env.runUntilIdle();
  // Work runs in the order it became ready: a block due at once is ready before a later post,
  // and a post is ready before a block scheduled after it.
  loop.post([&] { order.push_back("posted-early"); });
  loop.asyncAfter(0, [&] { order.push_back("due-late"); });
  env.runUntilIdle();
  EXPECT_EQ(order, (std::vector<std::string>{"due", "posted", "posted-early", "due-late"}));
}

TEST(RunLoopTest, CancelDropsAScheduledItem) {
  TaskEnvironment env;
  auto& loop = RunLoop::main();
  int ran = 0;
  const auto id = loop.schedule(env.now().addingTimeInterval(1), [&] { ++ran; });
  EXPECT_TRUE(loop.cancel(id));
  EXPECT_FALSE(loop.cancel(id));  // already gone
  env.advance(2);
  EXPECT_EQ(ran, 0);
}

TEST(RunLoopTest, NextDueDateIsTheEarliestScheduledItem) {
  TaskEnvironment env;
  auto& loop = RunLoop::main();
  EXPECT_EQ(loop.nextDueDate(), std::nullopt);
  const Date start = env.now();
  loop.schedule(start.addingTimeInterval(3.0e7), [] {});  // about a year away
  const auto soon = loop.schedule(start.addingTimeInterval(5), [] {});
  EXPECT_EQ(loop.nextDueDate(), start.addingTimeInterval(5));
  loop.cancel(soon);
  ASSERT_EQ(loop.nextDueDate(), start.addingTimeInterval(3.0e7));
  // A driver jumps straight there: one advance, nothing due is left behind.
  loop.advance(loop.nextDueDate()->timeIntervalSince(env.now()));
  EXPECT_EQ(loop.nextDueDate(), std::nullopt);
  EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST(RunLoopTest, AJumpStopsOnlyAtPunctualItemsAndRunsLateOnesOnceWhereItStops) {
  TaskEnvironment env;
  auto& loop = RunLoop::main();
  const Date start = env.now();
  std::vector<std::pair<std::string, double>> ran;  // what ran, and when (seconds from start)
  const auto note = [&](std::string what) {
    ran.emplace_back(std::move(what), env.now().timeIntervalSince(start));
  };
  const auto late = [&](const std::string& what) { return [&note, what] { note(what); }; };
  loop.schedule(start.addingTimeInterval(2), late("late 2"), RunLoop::Lateness::allowed);
  loop.schedule(start.addingTimeInterval(3), late("late 3"), RunLoop::Lateness::allowed);
  loop.schedule(start.addingTimeInterval(50), [&] { note("punctual 50"); });
  loop.schedule(start.addingTimeInterval(200), late("late 200"), RunLoop::Lateness::allowed);
  EXPECT_EQ(loop.nextDueDate(), start.addingTimeInterval(2));
  EXPECT_EQ(loop.nextPunctualDueDate(), start.addingTimeInterval(50));

  loop.jump(100);
  // The late items ran where the clock first stopped, in their order, after it passed them.
  const std::vector<std::pair<std::string, double>> expected{
      {"late 2", 50}, {"late 3", 50}, {"punctual 50", 50}};
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(env.now(), start.addingTimeInterval(100));
  EXPECT_EQ(loop.nextPunctualDueDate(), std::nullopt);
  loop.jump(150);
  ASSERT_EQ(ran.size(), 4u);
  EXPECT_EQ(ran.back(), (std::pair<std::string, double>{"late 200", 250}));
}

TEST(RunLoopTest, TimeMovedByLessThanTheClockCanTellStillMovesOn) {
  // Near today's dates a Date tells apart steps of about a ten-millionth of a second: a caller
  // closing in on an end by what is left of it must still get there.
  TaskEnvironment env(Date{819'000'000.123});
  auto& loop = RunLoop::main();
  bool ran = false;
  const Date due = env.now().addingTimeInterval(1e-9);  // the same Date
  loop.schedule(env.now().addingTimeInterval(1e-7), [&] { ran = true; });
  for (const auto move : {&RunLoop::advance, &RunLoop::jump}) {
    const Date before = env.now();
    (loop.*move)(1e-9);
    EXPECT_GT(env.now(), before);
  }
  EXPECT_GE(env.now(), due);
  EXPECT_TRUE(ran);
  const Date before = env.now();
  loop.advance(0);  // no time asked, none passes
  EXPECT_EQ(env.now(), before);
}

TEST(RunLoopTest, PostsFromManyThreadsAllRunOnMainInEachThreadsOrder) {
  TaskEnvironment env;
  auto& loop = RunLoop::main();
  constexpr int kThreads = 8;
  constexpr int kPerThread = 500;
  std::vector<std::vector<int>> seen(kThreads);  // touched on main only
  bool allOnMain = true;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        loop.post([&, t, i] {
          allOnMain = allOnMain && platform::isMainThread();
          seen[t].push_back(i);
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  env.runUntilIdle();
  EXPECT_TRUE(allOnMain);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
    for (int i = 0; i < kPerThread; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
  }
}

TEST(RunLoopTest, RunReturnsOnStopPostedFromAnotherThread) {
  RunLoop loop;  // a loop of its own, on the real clock
  std::vector<std::string> order;
  std::thread poster([&] {
    loop.post([&] { order.push_back("work"); });
    loop.post([&] { loop.stop(); });
    loop.post([&] { order.push_back("after-stop"); });  // stays queued
  });
  loop.run();  // waits on the loop's condition variable until the posts arrive
  poster.join();
  EXPECT_EQ(order, std::vector<std::string>{"work"});
  EXPECT_EQ(loop.pendingCount(), 1u);
  // A stop made while not running is kept: the next run() returns before running anything.
  loop.stop();
  loop.run();
  EXPECT_EQ(order, std::vector<std::string>{"work"});
  EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST(RunLoopTest, RunWaitsForTheNextDueItemInRealTime) {
  RunLoop loop;
  const Date start = loop.now();
  Date ranAt;
  // Two milliseconds of real time: run() must wait for it rather than spin or return.
  loop.asyncAfter(0.002, [&] {
    ranAt = loop.now();
    loop.stop();
  });
  loop.run();
  EXPECT_GE(ranAt.timeIntervalSince(start), 0.002 - 1e-6);  // rounding of dates near 8e8 s
}

TEST(TaskEnvironmentTest, MarksMainThreadAndRestoresTheClock) {
  auto& loop = RunLoop::main();
  {
    TaskEnvironment env(Date{42});
    EXPECT_TRUE(platform::isMainThread());
    EXPECT_EQ(loop.now(), Date{42});
    ASSERT_NE(loop.virtualClock(), nullptr);
    bool offMain = true;
    std::thread([&] { offMain = !platform::isMainThread(); }).join();
    EXPECT_TRUE(offMain);
    loop.asyncAfter(5, [] { FAIL() << "dropped tasks must not run"; });
    loop.post([] { FAIL() << "dropped tasks must not run"; });
  }
  EXPECT_EQ(loop.virtualClock(), nullptr);
  EXPECT_EQ(loop.pendingCount(), 0u);
  // Back on the system clock: today, not 42 s after 2001.
  EXPECT_GT(loop.now().sinceReferenceDate, 7e8);
}

TEST(TaskEnvironmentDeathTest, AdvanceNeedsAVirtualClock) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  RunLoop loop;
  EXPECT_DEATH(loop.advance(1), "VirtualClock");
}

}  // namespace
