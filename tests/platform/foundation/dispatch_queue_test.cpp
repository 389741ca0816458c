#include "platform/foundation/dispatch_queue.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/testing/task_environment.hpp"

namespace {

using platform::DispatchQueue;
using platform::QualityOfService;
using platform::testing::TaskEnvironment;

TEST(DispatchQueueTest, SerialQueueRunsBlocksOneAtATimeInOrder) {
  auto queue = DispatchQueue::serial("test.serial");
  std::vector<int> order;  // touched only by the queue's blocks, then read after sync()
  int running = 0;
  int maxRunning = 0;
  for (int i = 0; i < 1000; ++i) {
    queue->async([&, i] {
      maxRunning = std::max(maxRunning, ++running);
      order.push_back(i);
      --running;
    });
  }
  bool onQueue = false;
  queue->sync([&] { onQueue = queue->isCurrent(); });  // runs after every block before it
  ASSERT_EQ(order.size(), 1000u);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(order[i], i);
  EXPECT_EQ(maxRunning, 1);
  EXPECT_TRUE(onQueue);
  EXPECT_FALSE(queue->isCurrent());
}

TEST(DispatchQueueTest, SyncRethrowsTheBlocksException) {
  auto queue = DispatchQueue::serial("test.throws");
  EXPECT_THROW(queue->sync([] { throw std::runtime_error("boom"); }), std::runtime_error);
  int after = 0;
  queue->sync([&] { after = 1; });  // the queue carries on
  EXPECT_EQ(after, 1);
}

TEST(DispatchQueueTest, DroppingASerialQueueRunsOutItsBlocks) {
  std::atomic<int> ran{0};
  {
    auto queue = DispatchQueue::serial("test.drop");
    for (int i = 0; i < 100; ++i) queue->async([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 100);
}

TEST(DispatchQueueTest, ASerialQueueDroppedByItsOwnBlockStaysSound) {
  auto queue = DispatchQueue::serial("test.selfdrop");
  const std::weak_ptr<DispatchQueue> watched = queue;
  std::latch callerLetGo(1);
  std::latch done(1);
  bool freedInside = false;
  queue->async([held = queue, watched, &callerLetGo, &done, &freedInside]() mutable {
    callerLetGo.wait();
    held.reset();  // the last pointer goes on the queue's own worker, which cannot join itself
    freedInside = watched.expired();
    done.count_down();
  });
  queue.reset();
  EXPECT_FALSE(watched.expired());  // the queued block still holds it
  callerLetGo.count_down();
  done.wait();
  // The block ran to its end after the queue was freed under it.
  EXPECT_TRUE(freedInside);
  EXPECT_TRUE(watched.expired());
}

TEST(DispatchQueueTest, GlobalQueuesRunOnWorkersAndGrowWhenBlocksWaitForEachOther) {
  TaskEnvironment env;  // marks this thread as main
  auto& global = DispatchQueue::global(QualityOfService::userInitiated);
  EXPECT_EQ(&global, &DispatchQueue::global(QualityOfService::userInitiated));
  EXPECT_NE(&global, &DispatchQueue::global(QualityOfService::background));
  // Four blocks that can only finish together: a fixed single worker would deadlock here.
  constexpr int kBlocks = 4;
  std::latch together(kBlocks);
  std::latch finished(kBlocks);
  std::atomic<int> onMain{0};
  for (int i = 0; i < kBlocks; ++i) {
    global.async([&] {
      if (platform::isMainThread()) ++onMain;
      together.arrive_and_wait();
      finished.count_down();
    });
  }
  finished.wait();
  EXPECT_EQ(onMain.load(), 0);
}

TEST(DispatchQueueTest, MainQueueRunsOnTheMainLoop) {
  TaskEnvironment env;
  auto& main = DispatchQueue::main();
  std::vector<std::string> order;
  std::thread worker([&] {
    main.async([&] { order.push_back(platform::isMainThread() ? "async on main" : "elsewhere"); });
  });
  worker.join();
  main.asyncAfter(2, [&] { order.push_back("after 2 s"); });
  EXPECT_TRUE(main.isCurrent());
  env.runUntilIdle();
  EXPECT_EQ(order, std::vector<std::string>{"async on main"});
  env.advance(2);
  EXPECT_EQ(order, (std::vector<std::string>{"async on main", "after 2 s"}));
}

TEST(DispatchQueueTest, SyncFromAWorkerOntoMainWaitsForTheLoop) {
  TaskEnvironment env;
  std::atomic<bool> ranOnMain{false};
  std::thread worker([&] {
    DispatchQueue::main().sync([&] { ranOnMain = platform::isMainThread(); });
    // Only reached once main ran the block; then let the loop below return.
    DispatchQueue::main().async([] { platform::RunLoop::main().stop(); });
  });
  platform::RunLoop::main().run();  // serves the worker's block, then the stop
  worker.join();
  EXPECT_TRUE(ranOnMain.load());
}

TEST(DispatchQueueTest, SerialAsyncAfterFollowsTheMainClock) {
  TaskEnvironment env;
  auto queue = DispatchQueue::serial("test.after");
  std::atomic<int> ran{0};
  queue->asyncAfter(3, [&] { ++ran; });
  env.advance(2.9);
  queue->sync([] {});
  EXPECT_EQ(ran.load(), 0);
  env.advance(0.1);
  queue->sync([] {});  // the block was queued at 3 s; sync waits for it
  EXPECT_EQ(ran.load(), 1);
}

TEST(DispatchQueueDeathTest, SyncOntoItsOwnSerialQueueStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto queue = DispatchQueue::serial("test.deadlock");
        queue->sync([&] { queue->sync([] {}); });
      },
      "waits for itself");
}

}  // namespace
