#pragma once

// Operations and the operation queue (the store's write queue among others).
//
// Invariants:
//  1. At most maxConcurrentOperationCount operations of a queue execute at once; with 1 the
//     queue is serial.
//  2. When a slot frees, the queue starts the ready waiting operation of the highest priority,
//     the earliest added among equals (FIFO within a priority). A running operation is never
//     pre-empted: a higher-priority arrival waits for a free slot.
//  3. An operation is ready when every dependency has finished (in any queue, of any priority),
//     or when it was cancelled (a cancelled operation no longer waits: it finishes at once
//     without running its work).
//  4. A suspended queue starts nothing new; operations already running carry on.
//  5. waitUntilAllOperationsAreFinished() returns once no operation of the queue waits or runs;
//     waitUntilRunningOperationsAreFinished() once none runs (an operation runs from the moment
//     the queue takes it until its completion block returned). Either may be called from any
//     thread but an operation of that same queue (which would wait for itself: that stops the
//     program).
//  6. Suspending, then waiting until no operation runs, leaves the queue quiet: nothing it took
//     before the suspension is still under way, and nothing starts until it is resumed.
//  7. A worker that finishes an operation takes the next ready one at once, and an operation
//     added while every worker is busy wakes nobody: a busy queue costs no wake-up per item.
//     Waiters are woken when the queue goes quiet (nothing ready to take, nothing running).
//
// States of an operation: pending -> (added) waiting -> executing -> finished; cancel() marks it
// cancelled in any state, and a waiting cancelled operation goes straight to finished (running
// cancelledBeforeStart() in place of its work). An operation joins at most one queue, once. Its
// dependencies are released once it finished, so long chains of operations do not keep each
// other alive.
//
// Execution: workerThreads (default) starts operations on the queue's own threads; manual holds
// every operation until runNextOperation() or waitUntilAllOperationsAreFinished() runs it on the
// calling thread, which makes the order fully deterministic in tests.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/dispatch_queue.hpp"

namespace platform {

enum class QueuePriority : int { veryLow = -8, low = -4, normal = 0, high = 4, veryHigh = 8 };

namespace detail {
struct OperationQueueCore;
}

class Operation : public std::enable_shared_from_this<Operation> {
 public:
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  virtual ~Operation();

  /// This operation starts only after `operation` finished. Both must be held by shared_ptr;
  /// a dependency that would close a cycle stops the program. No effect once this one started.
  void addDependency(std::shared_ptr<Operation> operation);
  std::vector<std::shared_ptr<Operation>> dependencies() const;

  /// Read when the operation is added to a queue.
  void setQueuePriority(QueuePriority priority);
  QueuePriority queuePriority() const;
  /// Runs on the operation's thread right after it finished (also when it was cancelled).
  void setCompletionBlock(std::function<void()> block);

  bool isReady() const;
  bool isExecuting() const { return executing_.load(std::memory_order_acquire); }
  bool isFinished() const { return finished_.load(std::memory_order_acquire); }
  bool isCancelled() const { return cancelled_.load(std::memory_order_acquire); }
  /// Asks the operation to stop: one not started yet never runs its work; a running one may
  /// read isCancelled(). Any thread.
  void cancel();
  /// Blocks until the operation finished. Any thread but its own.
  void waitUntilFinished() const;

 protected:
  Operation() = default;
  /// The work. Runs once, on a worker thread (or the caller of a manual queue).
  virtual void main() = 0;
  /// Runs in place of main() when the operation was cancelled before it started.
  virtual void cancelledBeforeStart() {}

 private:
  friend struct detail::OperationQueueCore;
  friend class OperationQueue;

  // Runs main() unless cancelled, then marks finished, runs the completion block and wakes the
  // queues of the operations waiting for this one.
  void start();
  void wakeQueue() const;
  bool dependsOn(const Operation* other) const;

  mutable std::mutex mutex_;  // guards dependencies_, dependents_, completion_, queue_, joined_
  std::vector<std::shared_ptr<Operation>> dependencies_;
  std::vector<std::weak_ptr<Operation>> dependents_;
  std::function<void()> completion_;
  std::weak_ptr<detail::OperationQueueCore> queue_;
  bool joined_ = false;  // added to a queue
  std::atomic<int> priority_{static_cast<int>(QueuePriority::normal)};
  std::atomic<bool> cancelled_{false};
  std::atomic<bool> executing_{false};
  std::atomic<bool> finished_{false};
};

/// An operation whose work is a block.
class BlockOperation final : public Operation {
 public:
  explicit BlockOperation(std::function<void()> block) : block_(std::move(block)) {}
  static std::shared_ptr<BlockOperation> create(std::function<void()> block,
                                                QueuePriority priority = QueuePriority::normal);

 protected:
  void main() override;

 private:
  std::function<void()> block_;
};

class OperationQueue {
 public:
  enum class Execution { workerThreads, manual };
  /// Lets the queue pick: as many as the machine has cores (at least 2).
  static constexpr int kDefaultMaxConcurrentOperationCount = -1;

  explicit OperationQueue(std::string name = "OperationQueue",
                          Execution execution = Execution::workerThreads);
  OperationQueue(const OperationQueue&) = delete;
  OperationQueue& operator=(const OperationQueue&) = delete;
  /// Runs out what is queued (a suspended queue cancels its waiting operations first), waits for
  /// it, then ends the workers.
  ~OperationQueue();

  /// At least 1, or kDefaultMaxConcurrentOperationCount; anything else stops the program.
  void setMaxConcurrentOperationCount(int count);
  int maxConcurrentOperationCount() const;
  /// Applies to worker threads started afterwards: set it before adding work.
  void setQualityOfService(QualityOfService qos);
  QualityOfService qualityOfService() const;

  /// Any thread. Adding an operation twice, or one that already ran, stops the program.
  void addOperation(std::shared_ptr<Operation> operation);
  /// Adds them in order at once: one lock, and one wake-up at most for them all.
  void addOperations(std::vector<std::shared_ptr<Operation>> operations);
  std::shared_ptr<BlockOperation> addOperation(std::function<void()> block,
                                               QueuePriority priority = QueuePriority::normal);
  void waitUntilAllOperationsAreFinished();
  /// Blocks until no operation of the queue runs; waiting ones stay (invariant 6).
  void waitUntilRunningOperationsAreFinished();
  void setSuspended(bool suspended);
  bool isSuspended() const;
  void cancelAllOperations();
  /// Operations waiting or running.
  std::size_t operationCount() const;
  const std::string& name() const;

  /// Manual execution: starts the next operation the queue would start, on the calling thread;
  /// false when none can start (empty, suspended, or all waiting on dependencies).
  bool runNextOperation();

 private:
  std::shared_ptr<detail::OperationQueueCore> core_;
};

}  // namespace platform
