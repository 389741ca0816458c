#include "platform/foundation/coalescing_write_queue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

/// A queue whose pumps wait until the test runs them: every interleaving is the test's choice.
class CoalescingWriteQueueTest : public ::testing::Test {
 protected:
  void runPumps() {
    for (auto& pump : std::exchange(pumps_, {})) pump();
  }
  CoalescingWriteQueue::Write writing(std::string what) {
    return [this, what = std::move(what)] { written_.push_back(what); };
  }

  std::vector<std::function<void()>> pumps_;
  std::vector<std::string> written_;
  CoalescingWriteQueue queue_{[this](std::function<void()> pump) { pumps_.push_back(pump); }};
};

TEST_F(CoalescingWriteQueueTest, ANewerWriteOfAWaitingFileTakesItsPlace) {
  queue_.submit("suite", writing("suite 1"));
  queue_.submit("reload", writing("reload 1"));
  queue_.submit("suite", writing("suite 2"));  // replaces "suite 1", still ahead of the reload
  queue_.submit("other", writing("other 1"));
  queue_.submit("reload", writing("reload 2"));
  EXPECT_EQ(queue_.waiting(), 3u);
  EXPECT_TRUE(written_.empty());  // nothing runs on the caller's thread

  runPumps();
  EXPECT_EQ(written_, (std::vector<std::string>{"suite 2", "reload 2", "other 1"}));
  EXPECT_EQ(queue_.waiting(), 0u);
}

TEST_F(CoalescingWriteQueueTest, AWriteAskedForAfterItsFileStartedRunsAgainAfterIt) {
  queue_.submit("suite", [&] {
    written_.push_back("suite 1");
    // Asked for while the first write runs: it must not be folded into the running one.
    queue_.submit("suite", writing("suite 2"));
  });
  runPumps();
  runPumps();
  EXPECT_EQ(written_, (std::vector<std::string>{"suite 1", "suite 2"}));
}

TEST_F(CoalescingWriteQueueTest, ABurstOfWritesWakesTheWorkerOnce) {
  for (int i = 0; i < 5; ++i) queue_.submit("file " + std::to_string(i % 2), writing("w"));
  EXPECT_EQ(pumps_.size(), 1u);
  runPumps();
  queue_.submit("file 0", writing("later"));
  EXPECT_EQ(pumps_.size(), 1u);  // the pump ran, so a new one is due
  runPumps();
  EXPECT_EQ(written_, (std::vector<std::string>{"w", "w", "later"}));
}

// A pump writes what waited when it began; what is asked for meanwhile goes to the next pump,
// which the worker gathers for first, so a busy writer does not rewrite the file back to back.
TEST_F(CoalescingWriteQueueTest, AWriteAskedForWhileThePumpRunsWaitsForTheNextPump) {
  queue_.submit("suite", [&] {
    written_.push_back("suite 1");
    queue_.submit("reload", writing("reload 1"));
  });
  runPumps();
  EXPECT_EQ(written_, (std::vector<std::string>{"suite 1"}));
  EXPECT_EQ(pumps_.size(), 1u);
  queue_.submit("reload", writing("reload 2"));  // takes the waiting one's place, wakes nobody
  EXPECT_EQ(pumps_.size(), 1u);
  runPumps();
  EXPECT_EQ(written_, (std::vector<std::string>{"suite 1", "reload 2"}));
  EXPECT_TRUE(pumps_.empty());

  // That pump found nothing left and ended: the next write wakes the worker again.
  queue_.submit("suite", writing("suite 2"));
  EXPECT_EQ(pumps_.size(), 1u);
  runPumps();
  EXPECT_EQ(written_.back(), "suite 2");
}

TEST_F(CoalescingWriteQueueTest, DrainRunsWhatWaitsOnTheCallersThreadAndALatePumpFindsNothing) {
  queue_.submit("a", writing("a"));
  queue_.submit("b", writing("b"));
  queue_.drain();
  EXPECT_EQ(written_, (std::vector<std::string>{"a", "b"}));
  runPumps();
  EXPECT_EQ(written_.size(), 2u);
}

TEST(CoalescingWriteQueueLifetime, TheDestructorWritesWhatWaits) {
  std::vector<std::string> written;
  {
    CoalescingWriteQueue queue([](std::function<void()>) {});  // a worker that never runs
    queue.submit("a", [&] { written.push_back("a"); });
  }
  EXPECT_EQ(written, (std::vector<std::string>{"a"}));
}

TEST(CoalescingWriteQueueLifetime, APumpThatOutlivesItsQueueFindsNothingLeft) {
  std::vector<std::function<void()>> pumps;
  std::vector<std::string> written;
  {
    CoalescingWriteQueue queue([&](std::function<void()> pump) { pumps.push_back(pump); });
    queue.submit("a", [&] { written.push_back("a"); });
  }
  ASSERT_EQ(pumps.size(), 1u);
  pumps.front()();
  EXPECT_EQ(written, (std::vector<std::string>{"a"}));
  EXPECT_EQ(pumps.size(), 1u);
}

TEST(CoalescingWriteQueueLifetime, TheBackgroundQueueWritesInOrderAndDrainWaitsForIt) {
  auto queue = CoalescingWriteQueue::background("test writes");
  std::vector<int> written;  // touched by the worker; read after drain()
  for (int i = 0; i < 100; ++i) {
    queue->submit("file " + std::to_string(i), [&written, i] { written.push_back(i); });
  }
  queue->drain();
  ASSERT_EQ(written.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(written[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace platform
