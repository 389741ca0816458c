#include "platform/foundation/operation_queue.hpp"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <unordered_set>
#include <utility>

#include "platform/foundation/fatal_error.hpp"

namespace platform {
namespace detail {

// A wake-up word the queue's threads sleep on. A condition variable makes the woken thread take
// the queue's lock marked as contended, so every hand-off paid a second system call at the next
// unlock; here a sleeper reads the word under the lock, sleeps unlocked, and a waker changes the
// word after its change to the queue, so no wake-up is lost and none costs more than one call.
class OperationQueueSignal {
 public:
  /// The word's value now: read under the queue's lock, before it is released to sleep.
  std::uint32_t current() const { return word_.load(std::memory_order_acquire); }
  /// Sleeps unless the word moved on from `seen`; may return early (callers look again).
  void sleep(std::uint32_t seen) {
    syscall(SYS_futex, &word_, FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
  }
  /// Moves the word on; call it after the change the sleepers are to see.
  void advance() { word_.fetch_add(1, std::memory_order_release); }
  void wakeOne() { wake(1); }
  void wakeAll() { wake(INT_MAX); }

 private:
  void wake(int count) {
    syscall(SYS_futex, &word_, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
  }
  std::atomic<std::uint32_t> word_{0};
};

// The shared state of one queue, shared with its worker threads and (weakly) with its
// operations, so a queue destroyed by one of its own operations stays sound.
struct OperationQueueCore : std::enable_shared_from_this<OperationQueueCore> {
  OperationQueueCore(std::string name, OperationQueue::Execution execution)
      : name(std::move(name)), execution(execution) {}

  const std::string name;
  const OperationQueue::Execution execution;

  // Hand-offs cost a wake-up only where someone sleeps: a worker is woken when work arrives and
  // it sleeps, and a waiter when the queue went quiet (see work()).
  mutable std::mutex mutex;          // guards every field below
  OperationQueueSignal workArrived;  // workers sleep here: an operation was added or ready
  OperationQueueSignal changed;      // waiters sleep here: the queue went quiet, or changed
  std::size_t sleepingWorkers = 0;   // workers waiting on workArrived
  std::size_t waiters = 0;           // threads waiting on changed
  // Waiting operations: highest priority first, FIFO within one. Deques and a vector, not a
  // node per operation: a busy queue allocates only now and then.
  std::map<int, std::deque<std::shared_ptr<Operation>>, std::greater<>> waiting;
  std::size_t waitingCount = 0;
  std::vector<std::shared_ptr<Operation>> running;  // at most the limit of concurrent ones
  int maxConcurrent = OperationQueue::kDefaultMaxConcurrentOperationCount;
  QualityOfService qos = QualityOfService::defaultQoS;
  bool suspended = false;
  bool closing = false;
  std::vector<std::thread> threads;
  std::size_t idle = 0;  // workers not executing an operation

  static thread_local const OperationQueueCore* current;  // queue of the running operation

  std::size_t limitLocked() const {
    if (maxConcurrent > 0) return static_cast<std::size_t>(maxConcurrent);
    return std::max(2u, std::thread::hardware_concurrency());
  }

  // The operation to start now, removed from `waiting` and counted as running; null if none.
  std::shared_ptr<Operation> takeNextLocked() {
    if (suspended || running.size() >= limitLocked()) return nullptr;
    for (auto& [priority, operations] : waiting) {
      for (auto it = operations.begin(); it != operations.end(); ++it) {
        if (!(*it)->isReady()) continue;
        auto operation = std::move(*it);
        operations.erase(it);
        --waitingCount;
        running.push_back(operation);
        return operation;
      }
    }
    return nullptr;
  }

  void finishRunningLocked(const std::shared_ptr<Operation>& operation) {
    running.erase(std::find(running.begin(), running.end(), operation));
  }

  // Adds workers while waiting operations outnumber the idle ones, up to the limit.
  void ensureWorkersLocked() {
    if (execution != OperationQueue::Execution::workerThreads || suspended) return;
    while (waitingCount > idle && threads.size() < limitLocked()) {
      ++idle;
      threads.emplace_back(&OperationQueueCore::work, shared_from_this(), qos);
    }
  }

  // Something other than an addition may let an operation start (a resumption, a dependency
  // or a cancellation): rare, so everyone looks again.
  void wake() {
    {
      std::lock_guard lock(mutex);  // guards the worker count
      ensureWorkersLocked();
    }
    tellWorkers(Workers::all);
    tellWaiters();
  }

  // Both run after the change they announce, with the lock held or released.
  enum class Workers : bool { one, all };  // how many to wake
  void tellWorkers(Workers workers) {
    workArrived.advance();
    if (workers == Workers::all) {
      workArrived.wakeAll();
    } else {
      workArrived.wakeOne();
    }
  }
  void tellWaiters() {
    changed.advance();
    changed.wakeAll();
  }

  // Sleeps on `signal` with `lock` released, counted in `sleepers` meanwhile; first wakes every
  // sleeper of `tell`, if given, once the lock is released.
  static void sleepUnlocked(std::unique_lock<std::mutex>& lock, OperationQueueSignal& signal,
                            std::size_t& sleepers, OperationQueueSignal* tell = nullptr) {
    ++sleepers;
    const std::uint32_t seen = signal.current();
    lock.unlock();
    if (tell) tell->wakeAll();
    signal.sleep(seen);
    lock.lock();
    --sleepers;
  }

  // Runs one taken operation on the calling thread and books its end.
  void execute(const std::shared_ptr<Operation>& operation) {
    const OperationQueueCore* outer = std::exchange(current, this);
    operation->start();
    current = outer;
    {
      std::lock_guard lock(mutex);  // guards running
      finishRunningLocked(operation);
    }
    tellWaiters();
  }

  // A worker books the end of an operation and takes the next one under one lock, so a busy
  // queue wakes nobody between its operations: waiters hear of it once nothing is left to take.
  static void work(std::shared_ptr<OperationQueueCore> core, QualityOfService qos) {
    configureWorkerThread(core->name, qos);
    std::shared_ptr<Operation> finished;  // released unlocked: its captures may do anything
    bool quietTold = true;                // the waiters heard since the queue last went quiet
    std::unique_lock lock(core->mutex);   // guards idle, closing, waiting, running
    while (true) {
      if (auto operation = core->takeNextLocked()) {
        quietTold = false;
        --core->idle;
        lock.unlock();
        finished.reset();
        const OperationQueueCore* outer = std::exchange(current, core.get());
        operation->start();
        current = outer;
        lock.lock();
        core->finishRunningLocked(operation);
        ++core->idle;
        finished = std::move(operation);
        continue;
      }
      if (finished) {
        lock.unlock();
        finished.reset();
        lock.lock();
        continue;  // look again: the release may have added work
      }
      if (!quietTold && core->running.empty()) {
        quietTold = true;
        if (core->waiters > 0) {
          // Told unlocked, so the waiter that wakes does not block on the lock held here. A
          // worker with nothing left gets ready to sleep before it tells, so work added
          // meanwhile still wakes it.
          core->changed.advance();
          if (core->closing) {
            lock.unlock();
            core->changed.wakeAll();
            lock.lock();
          } else {
            sleepUnlocked(lock, core->workArrived, core->sleepingWorkers, &core->changed);
          }
          continue;
        }
      }
      if (core->closing) return;
      sleepUnlocked(lock, core->workArrived, core->sleepingWorkers);
    }
  }

  bool allFinishedLocked() const { return waitingCount == 0 && running.empty(); }

  void stopIfCalledByOwnOperation(const char* function) const {
    if (current == this) {
      fatalError(std::string(function) + " called by an operation of the same queue: " + name);
    }
  }

  void waitUntilAllFinished() {
    stopIfCalledByOwnOperation("waitUntilAllOperationsAreFinished");
    std::unique_lock lock(mutex);  // guards waiting, running
    while (!allFinishedLocked()) {
      if (execution == OperationQueue::Execution::manual) {
        if (auto operation = takeNextLocked()) {
          lock.unlock();
          execute(operation);
          operation.reset();
          lock.lock();
          continue;
        }
      }
      sleepUnlocked(lock, changed, waiters);
    }
  }

  void waitUntilNoneRuns() {
    stopIfCalledByOwnOperation("waitUntilRunningOperationsAreFinished");
    std::unique_lock lock(mutex);  // guards running
    while (!running.empty()) sleepUnlocked(lock, changed, waiters);
  }

  std::vector<std::shared_ptr<Operation>> allOperationsLocked() const {
    std::vector<std::shared_ptr<Operation>> all(running.begin(), running.end());
    for (const auto& [priority, operations] : waiting) {
      all.insert(all.end(), operations.begin(), operations.end());
    }
    return all;
  }
};

thread_local const OperationQueueCore* OperationQueueCore::current = nullptr;

}  // namespace detail

// --- Operation ---

Operation::~Operation() = default;

void Operation::addDependency(std::shared_ptr<Operation> operation) {
  if (!operation) return;
  if (weak_from_this().expired())
    fatalError("Operation::addDependency: hold operations by shared_ptr");
  if (operation.get() == this || operation->dependsOn(this)) {
    fatalError("Operation::addDependency: the dependency would close a cycle");
  }
  {
    std::lock_guard lock(operation->mutex_);  // guards the dependency's dependents_
    if (!operation->isFinished()) operation->dependents_.push_back(weak_from_this());
  }
  std::lock_guard lock(mutex_);  // guards dependencies_
  if (!isExecuting() && !isFinished()) dependencies_.push_back(std::move(operation));
}

bool Operation::dependsOn(const Operation* other) const {
  // Depth-first over the dependency graph, one operation's lock at a time.
  std::vector<std::shared_ptr<Operation>> stack = dependencies();
  std::unordered_set<const Operation*> seen;
  while (!stack.empty()) {
    auto next = std::move(stack.back());
    stack.pop_back();
    if (next.get() == other) return true;
    if (!seen.insert(next.get()).second) continue;
    auto more = next->dependencies();
    stack.insert(stack.end(), more.begin(), more.end());
  }
  return false;
}

std::vector<std::shared_ptr<Operation>> Operation::dependencies() const {
  std::lock_guard lock(mutex_);  // guards dependencies_
  return dependencies_;
}

void Operation::setQueuePriority(QueuePriority priority) {
  priority_.store(static_cast<int>(priority), std::memory_order_release);
}

QueuePriority Operation::queuePriority() const {
  return static_cast<QueuePriority>(priority_.load(std::memory_order_acquire));
}

void Operation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard lock(mutex_);  // guards completion_
  completion_ = std::move(block);
}

bool Operation::isReady() const {
  if (isCancelled()) return true;
  std::lock_guard lock(mutex_);  // guards dependencies_
  return std::all_of(dependencies_.begin(), dependencies_.end(),
                     [](const auto& dependency) { return dependency->isFinished(); });
}

void Operation::cancel() {
  if (isFinished() || cancelled_.exchange(true)) return;
  wakeQueue();  // it may have become ready
}

void Operation::waitUntilFinished() const {
  finished_.wait(false, std::memory_order_acquire);
}

void Operation::wakeQueue() const {
  std::shared_ptr<detail::OperationQueueCore> queue;
  {
    std::lock_guard lock(mutex_);  // guards queue_
    queue = queue_.lock();
  }
  if (queue) queue->wake();
}

void Operation::start() {
  const bool cancelled = isCancelled();
  if (!cancelled) executing_.store(true, std::memory_order_release);
  try {
    if (cancelled) {
      cancelledBeforeStart();
    } else {
      main();
    }
  } catch (const std::exception& error) {
    fatalError(std::string("an operation threw: ") + error.what());
  } catch (...) {
    fatalError("an operation threw");
  }
  executing_.store(false, std::memory_order_release);
  std::function<void()> completion;
  std::vector<std::weak_ptr<Operation>> dependents;
  std::vector<std::shared_ptr<Operation>> dependencies;
  {
    std::lock_guard lock(mutex_);  // guards completion_, dependents_, dependencies_
    completion = std::move(completion_);
    dependents.swap(dependents_);
    dependencies.swap(dependencies_);  // released below, so chains do not pile up
    finished_.store(true, std::memory_order_release);
  }
  finished_.notify_all();
  if (completion) completion();
  for (const auto& dependent : dependents) {
    if (auto operation = dependent.lock()) operation->wakeQueue();
  }
}

std::shared_ptr<BlockOperation> BlockOperation::create(std::function<void()> block,
                                                       QueuePriority priority) {
  auto operation = std::make_shared<BlockOperation>(std::move(block));
  operation->setQueuePriority(priority);
  return operation;
}

void BlockOperation::main() {
  if (block_) block_();
  block_ = nullptr;  // its captures go now, not when the last pointer to the operation does
}

// --- OperationQueue ---

OperationQueue::OperationQueue(std::string name, Execution execution)
    : core_(std::make_shared<detail::OperationQueueCore>(std::move(name), execution)) {}

OperationQueue::~OperationQueue() {
  const bool fromOwnOperation = detail::OperationQueueCore::current == core_.get();
  if (isSuspended()) {
    cancelAllOperations();
    setSuspended(false);
  }
  if (!fromOwnOperation) waitUntilAllOperationsAreFinished();
  std::vector<std::thread> workers;
  {
    std::lock_guard lock(core_->mutex);  // guards closing, threads
    core_->closing = true;
    workers.swap(core_->threads);
  }
  core_->tellWorkers(detail::OperationQueueCore::Workers::all);
  for (auto& worker : workers) {
    // Dropped by one of its own operations: that worker cannot wait for itself. The workers
    // still run out the queue (they hold the core), then end.
    if (fromOwnOperation) {
      worker.detach();
    } else {
      worker.join();
    }
  }
}

void OperationQueue::setMaxConcurrentOperationCount(int count) {
  if (count < 1 && count != kDefaultMaxConcurrentOperationCount) {
    fatalError("OperationQueue: the maximum of concurrent operations must be at least 1");
  }
  {
    std::lock_guard lock(core_->mutex);  // guards maxConcurrent
    core_->maxConcurrent = count;
  }
  core_->wake();
}

int OperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard lock(core_->mutex);  // guards maxConcurrent
  return core_->maxConcurrent;
}

void OperationQueue::setQualityOfService(QualityOfService qos) {
  std::lock_guard lock(core_->mutex);  // guards qos
  core_->qos = qos;
}

QualityOfService OperationQueue::qualityOfService() const {
  std::lock_guard lock(core_->mutex);  // guards qos
  return core_->qos;
}

void OperationQueue::addOperation(std::shared_ptr<Operation> operation) {
  addOperations({std::move(operation)});
}

void OperationQueue::addOperations(std::vector<std::shared_ptr<Operation>> operations) {
  std::erase(operations, nullptr);
  if (operations.empty()) return;
  for (const auto& operation : operations) {
    std::lock_guard lock(operation->mutex_);  // guards joined_, queue_
    if (operation->joined_ || operation->isFinished() || operation->isExecuting()) {
      fatalError("OperationQueue: an operation joins one queue, once, before it ran");
    }
    operation->joined_ = true;
    operation->queue_ = core_;
  }
  bool wakeWorker = false;
  bool wakeWaiters = false;
  {
    std::lock_guard lock(core_->mutex);  // guards waiting, the worker count
    for (auto& operation : operations) {
      core_->waiting[static_cast<int>(operation->queuePriority())].push_back(std::move(operation));
      ++core_->waitingCount;
    }
    core_->ensureWorkersLocked();
    // A busy worker takes them when it is done: only a sleeping one needs waking.
    wakeWorker = core_->sleepingWorkers > 0;
    // A manual queue runs its operations on the waiting thread.
    wakeWaiters = core_->execution == Execution::manual && core_->waiters > 0;
  }
  if (wakeWorker) core_->tellWorkers(detail::OperationQueueCore::Workers::one);
  if (wakeWaiters) core_->tellWaiters();
}

std::shared_ptr<BlockOperation> OperationQueue::addOperation(std::function<void()> block,
                                                             QueuePriority priority) {
  auto operation = BlockOperation::create(std::move(block), priority);
  addOperation(operation);
  return operation;
}

void OperationQueue::waitUntilAllOperationsAreFinished() {
  core_->waitUntilAllFinished();
}

void OperationQueue::waitUntilRunningOperationsAreFinished() {
  core_->waitUntilNoneRuns();
}

void OperationQueue::setSuspended(bool suspended) {
  {
    std::lock_guard lock(core_->mutex);  // guards suspended
    core_->suspended = suspended;
  }
  core_->wake();
}

bool OperationQueue::isSuspended() const {
  std::lock_guard lock(core_->mutex);  // guards suspended
  return core_->suspended;
}

void OperationQueue::cancelAllOperations() {
  std::vector<std::shared_ptr<Operation>> all;
  {
    std::lock_guard lock(core_->mutex);  // guards waiting, running
    all = core_->allOperationsLocked();
  }
  for (const auto& operation : all) operation->cancel();
}

std::size_t OperationQueue::operationCount() const {
  std::lock_guard lock(core_->mutex);  // guards waiting, running
  return core_->waitingCount + core_->running.size();
}

const std::string& OperationQueue::name() const {
  return core_->name;
}

bool OperationQueue::runNextOperation() {
  if (core_->execution != Execution::manual) {
    fatalError("OperationQueue::runNextOperation is for queues with manual execution");
  }
  std::shared_ptr<Operation> operation;
  {
    std::lock_guard lock(core_->mutex);  // guards waiting, running
    operation = core_->takeNextLocked();
  }
  if (!operation) return false;
  core_->execute(operation);
  return true;
}

}  // namespace platform
