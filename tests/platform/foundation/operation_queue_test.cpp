#include "platform/foundation/operation_queue.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using platform::BlockOperation;
using platform::Operation;
using platform::OperationQueue;
using platform::QueuePriority;
using Execution = OperationQueue::Execution;

// The order in which operations ran, written from any thread.
class Recorder {
 public:
  std::function<void()> record(std::string name) {
    return [this, name] {
      std::lock_guard lock(mutex_);
      order_.push_back(name);
    };
  }
  std::vector<std::string> order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> order_;
};

// A block that holds its queue slot until open(); waitUntilStarted() returns once it runs.
class Gate {
 public:
  std::function<void()> block(std::function<void()> then = {}) {
    return [this, then, opened = opened_.get_future().share()] {
      started_.set_value();
      opened.wait();
      if (then) then();
    };
  }
  void waitUntilStarted() { started_.get_future().wait(); }
  void open() { opened_.set_value(); }

 private:
  std::promise<void> started_;
  std::promise<void> opened_;
};

// The most operations seen running at once.
class ConcurrencyMeter {
 public:
  void enter() {
    const int now = ++running_;
    int seen = max_.load();
    while (now > seen && !max_.compare_exchange_weak(seen, now)) {
    }
  }
  void leave() { --running_; }
  int max() const { return max_.load(); }

 private:
  std::atomic<int> running_{0};
  std::atomic<int> max_{0};
};

struct OperationRow {
  std::string name;
  QueuePriority priority;
  std::vector<std::string> dependencies;  // names of operations added earlier in the same case
};

struct OrderingCase {
  const char* what;
  std::vector<OperationRow> operations;  // added in this order while the queue holds them
  std::vector<std::string> expected;     // order of running with one operation at a time
};

const std::vector<OrderingCase> kOrderingCases = {
    // Highest priority first; equal priorities keep the order they were added in.
    {"priorities, FIFO within one",
     {{"a", QueuePriority::normal, {}},
      {"b", QueuePriority::veryLow, {}},
      {"c", QueuePriority::veryHigh, {}},
      {"d", QueuePriority::normal, {}},
      {"e", QueuePriority::high, {}},
      {"f", QueuePriority::low, {}},
      {"g", QueuePriority::veryHigh, {}}},
     {"c", "g", "e", "a", "d", "f", "b"}},
    // All at one priority: plain FIFO.
    {"one priority is FIFO",
     {{"a", QueuePriority::normal, {}},
      {"b", QueuePriority::normal, {}},
      {"c", QueuePriority::normal, {}}},
     {"a", "b", "c"}},
    // A very high operation waiting on a low one lets a normal one go first, then runs as soon
    // as its dependency finished, ahead of the very low one.
    {"a dependency holds back a higher priority",
     {{"a", QueuePriority::low, {}},
      {"b", QueuePriority::veryHigh, {"a"}},
      {"c", QueuePriority::normal, {}},
      {"d", QueuePriority::veryLow, {}}},
     {"c", "a", "b", "d"}},
    // A chain runs in dependency order whatever its priorities say.
    {"chain against priorities",
     {{"c", QueuePriority::veryLow, {}},
      {"b", QueuePriority::normal, {"c"}},
      {"a", QueuePriority::veryHigh, {"b"}}},
     {"c", "b", "a"}},
    // Two dependencies: runs only after both.
    {"waits for every dependency",
     {{"x", QueuePriority::veryLow, {}},
      {"y", QueuePriority::low, {}},
      {"z", QueuePriority::veryHigh, {"x", "y"}},
      {"w", QueuePriority::veryLow, {}}},
     {"y", "x", "z", "w"}},
};

std::vector<std::string> runCase(const OrderingCase& testCase, Execution execution) {
  Recorder recorder;
  OperationQueue queue("test.ordering", execution);
  queue.setMaxConcurrentOperationCount(1);
  queue.setSuspended(true);  // hold everything until the whole case is in
  std::map<std::string, std::shared_ptr<BlockOperation>> byName;
  for (const auto& row : testCase.operations) {
    auto operation = BlockOperation::create(recorder.record(row.name), row.priority);
    for (const auto& dependency : row.dependencies) operation->addDependency(byName.at(dependency));
    byName[row.name] = operation;
    queue.addOperation(operation);
  }
  EXPECT_EQ(queue.operationCount(), testCase.operations.size()) << testCase.what;
  queue.setSuspended(false);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(queue.operationCount(), 0u) << testCase.what;
  return recorder.order();
}

TEST(OperationQueueTest, OrderFollowsPrioritiesAndDependencies) {
  for (const auto execution : {Execution::workerThreads, Execution::manual}) {
    for (const auto& testCase : kOrderingCases) {
      EXPECT_EQ(runCase(testCase, execution), testCase.expected)
          << testCase.what << (execution == Execution::manual ? " (manual)" : " (workers)");
    }
  }
}

TEST(OperationQueueTest, ARunningOperationIsNeverPreempted) {
  Recorder recorder;
  OperationQueue queue("test.preempt");
  queue.setMaxConcurrentOperationCount(1);
  Gate gate;
  queue.addOperation(gate.block(recorder.record("running")));  // holds the only slot
  gate.waitUntilStarted();
  queue.addOperation(recorder.record("low"), QueuePriority::low);
  queue.addOperation(recorder.record("very high"), QueuePriority::veryHigh);
  gate.open();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(recorder.order(), (std::vector<std::string>{"running", "very high", "low"}));
}

TEST(OperationQueueTest, AddingFromManyThreadsKeepsEachThreadsOrderAndRunsOneAtATime) {
  OperationQueue queue("test.threads");
  queue.setMaxConcurrentOperationCount(1);
  constexpr int kThreads = 8;
  constexpr int kPerThread = 250;
  std::vector<std::vector<int>> seen(kThreads);  // written by the serial queue only
  ConcurrencyMeter meter;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i) {
        queue.addOperation([&, t, i] {
          meter.enter();
          seen[t].push_back(i);
          meter.leave();
        });
      }
    });
  }
  for (auto& thread : threads) thread.join();
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(meter.max(), 1);
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(kPerThread)) << "thread " << t;
    EXPECT_TRUE(std::is_sorted(seen[t].begin(), seen[t].end())) << "thread " << t;
  }
}

TEST(OperationQueueTest, WaitUntilAllOperationsAreFinishedFromAnotherThread) {
  OperationQueue queue("test.wait");
  queue.setMaxConcurrentOperationCount(1);
  Gate gate;
  auto first = queue.addOperation(gate.block());
  auto second = queue.addOperation([] {});
  std::atomic<bool> sawAllFinished{false};
  std::thread waiter([&] {
    queue.waitUntilAllOperationsAreFinished();
    sawAllFinished = first->isFinished() && second->isFinished();
  });
  // Work added from yet another thread while both wait is waited for too.
  std::shared_ptr<BlockOperation> third;
  std::thread([&] { third = queue.addOperation([] {}, QueuePriority::veryLow); }).join();
  gate.open();
  queue.waitUntilAllOperationsAreFinished();  // and from this thread at the same time
  waiter.join();
  EXPECT_TRUE(sawAllFinished.load());
  EXPECT_TRUE(third->isFinished());
}

TEST(OperationQueueTest, RunsUpToTheMaximumAtOnce) {
  OperationQueue queue("test.concurrent");
  queue.setMaxConcurrentOperationCount(3);
  ConcurrencyMeter meter;
  std::latch together(3);  // the first three can only finish if all three run at once
  for (int i = 0; i < 12; ++i) {
    queue.addOperation([&, i] {
      meter.enter();
      if (i < 3) together.arrive_and_wait();
      meter.leave();
    });
  }
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(meter.max(), 3);
}

TEST(OperationQueueTest, ASuspendedQueueStartsNothingNew) {
  Recorder recorder;
  OperationQueue queue("test.suspend");
  queue.setMaxConcurrentOperationCount(1);
  Gate gate;
  auto running = queue.addOperation(gate.block(recorder.record("running")));
  gate.waitUntilStarted();
  queue.setSuspended(true);  // the running one carries on
  auto held = queue.addOperation(recorder.record("held"));
  gate.open();
  running->waitUntilFinished();
  EXPECT_TRUE(queue.isSuspended());
  // operationCount() is not checked here: a finished operation stays counted until its worker
  // has booked its end, a moment after waitUntilFinished() returns.
  EXPECT_FALSE(held->isExecuting() || held->isFinished());
  queue.setSuspended(false);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(recorder.order(), (std::vector<std::string>{"running", "held"}));
}

TEST(OperationQueueTest, SuspendedThenWaitedForTheQueueIsQuietUntilResumed) {
  Recorder recorder;
  OperationQueue queue("test.quiet");
  queue.setMaxConcurrentOperationCount(1);
  Gate gate;
  auto running = BlockOperation::create(recorder.record("running"));
  // An operation runs until its completion block returned: this one holds it there.
  running->setCompletionBlock(gate.block(recorder.record("running: completion")));
  queue.addOperation(running);
  gate.waitUntilStarted();
  queue.setSuspended(true);
  auto held = queue.addOperation(recorder.record("held"));
  std::thread opener([&] { gate.open(); });
  queue.waitUntilRunningOperationsAreFinished();
  opener.join();
  EXPECT_EQ(recorder.order(), (std::vector<std::string>{"running", "running: completion"}));
  EXPECT_FALSE(held->isExecuting() || held->isFinished());
  EXPECT_EQ(queue.operationCount(), 1u);  // the held one waits
  queue.setSuspended(false);
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(recorder.order().back(), "held");
}

TEST(OperationQueueTest, CancelledOperationsSkipTheirWorkButFinish) {
  Recorder recorder;
  OperationQueue queue("test.cancel", Execution::manual);
  queue.setMaxConcurrentOperationCount(1);
  auto blocker = BlockOperation::create(recorder.record("blocker"));
  auto cancelled = BlockOperation::create(recorder.record("cancelled"));
  cancelled->addDependency(blocker);
  cancelled->setCompletionBlock(recorder.record("cancelled: completion"));
  auto dependent = BlockOperation::create(recorder.record("dependent"), QueuePriority::veryHigh);
  dependent->addDependency(cancelled);
  queue.addOperation(blocker);
  queue.addOperation(cancelled);
  queue.addOperation(dependent);
  cancelled->cancel();  // no longer waits for `blocker`: finishes at once, doing nothing
  EXPECT_TRUE(cancelled->isReady());
  queue.waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(cancelled->isFinished());
  EXPECT_TRUE(cancelled->isCancelled());
  // `blocker` was added first at the same priority, so it runs first; the cancelled one only
  // completes; its dependent runs after it, ahead of nothing else.
  EXPECT_EQ(recorder.order(),
            (std::vector<std::string>{"blocker", "cancelled: completion", "dependent"}));

  OperationQueue all("test.cancelAll", Execution::manual);
  all.addOperation(recorder.record("never 1"));
  all.addOperation(recorder.record("never 2"));
  all.cancelAllOperations();
  all.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(recorder.order().size(), 3u);
}

// An operation that tells which of its two ends it reached: its work, or its cancellation.
class EndRecordingOperation final : public Operation {
 public:
  EndRecordingOperation(Recorder& recorder, const std::string& name, bool cancelsItself = false)
      : work_(recorder.record(name + ": work")),
        cancelled_(recorder.record(name + ": cancelled before it started")),
        cancelsItself_(cancelsItself) {}

 protected:
  void main() override {
    work_();
    if (cancelsItself_) cancel();
  }
  void cancelledBeforeStart() override { cancelled_(); }

 private:
  std::function<void()> work_;
  std::function<void()> cancelled_;
  bool cancelsItself_;
};

TEST(OperationQueueTest, AnOperationCancelledBeforeItStartedRunsItsCancellationInsteadOfItsWork) {
  Recorder recorder;
  OperationQueue queue("test.cancelledEnd", Execution::manual);
  queue.setMaxConcurrentOperationCount(1);
  auto runs = std::make_shared<EndRecordingOperation>(recorder, "runs");
  auto cancelledWaiting = std::make_shared<EndRecordingOperation>(recorder, "cancelled waiting");
  auto cancelledWorking =
      std::make_shared<EndRecordingOperation>(recorder, "cancelled working", true);
  cancelledWaiting->setCompletionBlock(recorder.record("cancelled waiting: completion"));
  queue.addOperation(runs);
  queue.addOperation(cancelledWaiting);
  queue.addOperation(cancelledWorking);
  cancelledWaiting->cancel();
  queue.waitUntilAllOperationsAreFinished();
  // Cancelled while it waited: its cancellation instead of its work, before its completion
  // block. Cancelled once its work had begun: the work was its end.
  EXPECT_EQ(recorder.order(), (std::vector<std::string>{
                                  "runs: work", "cancelled waiting: cancelled before it started",
                                  "cancelled waiting: completion", "cancelled working: work"}));
  EXPECT_TRUE(cancelledWaiting->isFinished());
  EXPECT_TRUE(cancelledWorking->isCancelled() && cancelledWorking->isFinished());
}

TEST(OperationQueueTest, DependenciesWorkAcrossQueues) {
  Recorder recorder;
  OperationQueue held("test.held", Execution::manual);  // runs only when told
  OperationQueue workers("test.workers");
  auto first = held.addOperation(recorder.record("first"));
  auto second = BlockOperation::create(recorder.record("second"));
  second->addDependency(first);
  workers.addOperation(second);
  EXPECT_FALSE(second->isReady());
  EXPECT_EQ(workers.operationCount(), 1u);
  EXPECT_TRUE(held.runNextOperation());
  workers.waitUntilAllOperationsAreFinished();
  EXPECT_EQ(recorder.order(), (std::vector<std::string>{"first", "second"}));
  EXPECT_TRUE(second->dependencies().empty());  // released once finished
}

TEST(OperationQueueTest, ManualQueueRunsOneOperationPerCall) {
  Recorder recorder;
  OperationQueue queue("test.manual", Execution::manual);
  queue.addOperation(recorder.record("normal"));
  queue.addOperation(recorder.record("high"), QueuePriority::high);
  queue.setSuspended(true);
  EXPECT_FALSE(queue.runNextOperation());  // suspended: nothing starts
  queue.setSuspended(false);
  EXPECT_TRUE(queue.runNextOperation());
  EXPECT_EQ(recorder.order(), std::vector<std::string>{"high"});
  EXPECT_TRUE(queue.runNextOperation());
  EXPECT_FALSE(queue.runNextOperation());  // empty
  EXPECT_EQ(recorder.order(), (std::vector<std::string>{"high", "normal"}));
}

TEST(OperationQueueTest, DestroyingTheQueueRunsOutItsWork) {
  std::atomic<int> ran{0};
  {
    OperationQueue queue("test.destroy");
    queue.setMaxConcurrentOperationCount(1);
    for (int i = 0; i < 50; ++i) queue.addOperation([&] { ++ran; });
  }
  EXPECT_EQ(ran.load(), 50);

  std::shared_ptr<BlockOperation> waiting;
  {
    OperationQueue suspended("test.destroySuspended");
    suspended.setSuspended(true);
    waiting = suspended.addOperation([&] { ++ran; });
  }
  // A suspended queue cancels what it holds: finished, never run, nobody left waiting.
  EXPECT_TRUE(waiting->isFinished());
  EXPECT_TRUE(waiting->isCancelled());
  EXPECT_EQ(ran.load(), 50);
}

TEST(OperationQueueDeathTest, MisuseStopsTheProgram) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        OperationQueue queue("test.selfwait");
        queue.addOperation([&] { queue.waitUntilAllOperationsAreFinished(); });
        queue.waitUntilAllOperationsAreFinished();
      },
      "same queue");
  EXPECT_DEATH(
      {
        OperationQueue queue("test.selfwaitRunning");
        queue.addOperation([&] { queue.waitUntilRunningOperationsAreFinished(); });
        queue.waitUntilAllOperationsAreFinished();
      },
      "same queue");
  EXPECT_DEATH(
      {
        auto a = BlockOperation::create([] {});
        auto b = BlockOperation::create([] {});
        a->addDependency(b);
        b->addDependency(a);
      },
      "cycle");
  EXPECT_DEATH(
      {
        OperationQueue queue("test.twice", Execution::manual);
        auto operation = queue.addOperation([] {});
        queue.addOperation(operation);
      },
      "once");
  EXPECT_DEATH(OperationQueue("test.zero").setMaxConcurrentOperationCount(0), "at least 1");
}

}  // namespace
