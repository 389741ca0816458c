#include "platform/foundation/run_loop.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"

namespace platform {
namespace {

// A single runUntilIdle() that runs this many tasks is a task chain that never ends (a task
// that always reposts itself); stopping with a message beats a test that hangs.
constexpr std::size_t kMaxTasksPerDrain = 10'000'000;
// run() re-reads the clock at least this often (seconds), so a far-off due date never
// overflows the wait and a clock that was set meanwhile is noticed.
constexpr double kMaxWaitSeconds = 60;

}  // namespace

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : clock_(std::move(clock)) {
  if (!clock_) fatalError("RunLoop needs a clock");
}

RunLoop::~RunLoop() {
  discardAll();
}

RunLoop& RunLoop::main() {
  static RunLoop& loop = []() -> RunLoop& {
    static RunLoop instance;
    instance.isMain_ = true;
    markCurrentThreadAsMain();
    return instance;
  }();
  return loop;
}

Date RunLoop::now() const {
  return clock()->now();
}

std::shared_ptr<Clock> RunLoop::clock() const {
  std::lock_guard lock(mutex_);  // guards clock_
  return clock_;
}

void RunLoop::useClock(std::shared_ptr<Clock> clock) {
  if (!clock) fatalError("RunLoop::useClock needs a clock");
  {
    std::lock_guard lock(mutex_);  // guards clock_
    clock_ = std::move(clock);
    ++changes_;
  }
  wake_.notify_all();
}

std::shared_ptr<VirtualClock> RunLoop::virtualClock() const {
  return std::dynamic_pointer_cast<VirtualClock>(clock());
}

bool RunLoop::isMainThread() const {
  return platform::isMainThread();
}

void RunLoop::assertOnLoopThread() const {
  if (isMain_) assertMainThread();
}

void RunLoop::post(Task task) {
  {
    std::lock_guard lock(mutex_);     // guards ready_, delayed_
    promoteDueLocked(clock_->now());  // what became due before this post runs before it
    ready_.push_back(Entry{0, std::move(task)});
    ++changes_;
  }
  wake_.notify_all();
}

void RunLoop::asyncAfter(TimeInterval seconds, Task task) {
  const TimeInterval delay = seconds > 0 ? seconds : 0;  // also maps NaN to 0
  schedule(now().addingTimeInterval(delay), std::move(task));
}

RunLoop::ScheduledId RunLoop::schedule(Date due, Task task, Lateness lateness) {
  ScheduledId id = 0;
  {
    std::lock_guard lock(mutex_);  // guards delayed_, keyOfId_, nextSequence_, ready_
    id = nextSequence_++;
    const DueKey key{due.sinceReferenceDate, id};
    delayed_.emplace(key, Entry{id, std::move(task), lateness});
    keyOfId_.emplace(id, key);
    promoteDueLocked(clock_->now());  // already due: ready now, in order with posts
    ++changes_;
  }
  wake_.notify_all();
  return id;
}

bool RunLoop::cancel(ScheduledId id) {
  Task dropped;  // destroyed after the lock is released: its captures may call back into us
  {
    std::lock_guard lock(mutex_);  // guards delayed_, keyOfId_, ready_
    if (auto it = keyOfId_.find(id); it != keyOfId_.end()) {
      auto entry = delayed_.find(it->second);
      dropped = std::move(entry->second.task);
      delayed_.erase(entry);
      keyOfId_.erase(it);
      return true;
    }
    for (auto it = ready_.begin(); id != 0 && it != ready_.end(); ++it) {
      if (it->id == id) {
        dropped = std::move(it->task);
        ready_.erase(it);
        return true;
      }
    }
  }
  return false;
}

void RunLoop::promoteDueLocked(Date now) {
  while (!delayed_.empty() && delayed_.begin()->first.first <= now.sinceReferenceDate) {
    auto node = delayed_.extract(delayed_.begin());
    keyOfId_.erase(node.mapped().id);
    ready_.push_back(std::move(node.mapped()));
  }
}

std::optional<Date> RunLoop::earliestDueLocked(bool punctualOnly) const {
  // Items that allow lateness are few (one per repeating timer), so the scan stays short.
  for (const auto& [key, entry] : delayed_) {
    if (!punctualOnly || entry.lateness == Lateness::notAllowed) return Date{key.first};
  }
  return std::nullopt;
}

bool RunLoop::runOne() {
  Task task;
  {
    std::unique_lock lock(mutex_);  // guards ready_, delayed_, clock_
    promoteDueLocked(clock_->now());
    if (ready_.empty()) return false;
    task = std::move(ready_.front().task);
    ready_.pop_front();
  }
  if (task) task();
  return true;
}

bool RunLoop::runUntilIdle() {
  assertOnLoopThread();
  std::size_t ran = 0;
  while (runOne()) {
    if (++ran == kMaxTasksPerDrain) {
      fatalError("RunLoop::runUntilIdle: tasks keep posting tasks and the loop never idles");
    }
  }
  return ran > 0;
}

void RunLoop::advance(TimeInterval seconds) {
  moveTime(seconds, /*punctualOnly=*/false);
}

void RunLoop::jump(TimeInterval seconds) {
  moveTime(seconds, /*punctualOnly=*/true);
}

void RunLoop::moveTime(TimeInterval seconds, bool punctualOnly) {
  assertOnLoopThread();
  const auto clock = virtualClock();
  if (!clock) fatalError("RunLoop: moving time needs a VirtualClock");
  if (!(seconds >= 0)) fatalError("RunLoop: time only moves forward");
  Date target = clock->now().addingTimeInterval(seconds);
  if (seconds > 0 && target == clock->now()) {
    // Less than the clock can tell apart at this date: one step of its own, or a caller closing
    // in on an end by what is left of it would wait there for ever.
    target.sinceReferenceDate =
        std::nextafter(target.sinceReferenceDate, std::numeric_limits<double>::infinity());
  }
  runUntilIdle();
  while (true) {
    std::optional<Date> next;
    {
      std::lock_guard lock(mutex_);  // guards delayed_
      next = earliestDueLocked(punctualOnly);
    }
    if (!next || *next > target) break;
    // A task may have moved the clock itself; time never goes back.
    if (*next > clock->now()) clock->set(*next);
    runUntilIdle();
  }
  if (target > clock->now()) clock->set(target);
  runUntilIdle();
}

void RunLoop::run() {
  assertOnLoopThread();
  while (true) {
    {
      std::lock_guard lock(mutex_);  // guards stopRequested_
      if (stopRequested_) {
        stopRequested_ = false;
        return;
      }
    }
    if (runOne()) continue;
    std::unique_lock lock(mutex_);  // guards every field the wait reads
    if (stopRequested_ || !ready_.empty()) continue;
    const std::uint64_t seen = changes_;
    const auto wokenUp = [&] { return changes_ != seen || stopRequested_; };
    if (auto due = earliestDueLocked()) {
      const double wait = due->timeIntervalSince(clock_->now());
      if (wait <= 0) continue;
      wake_.wait_for(lock, std::chrono::duration<double>(std::min(wait, kMaxWaitSeconds)), wokenUp);
    } else {
      wake_.wait(lock, wokenUp);
    }
  }
}

void RunLoop::stop() {
  {
    std::lock_guard lock(mutex_);  // guards stopRequested_
    stopRequested_ = true;
    ++changes_;
  }
  wake_.notify_all();
}

void RunLoop::discardAll() {
  std::deque<Entry> ready;
  std::map<DueKey, Entry> delayed;
  {
    std::lock_guard lock(mutex_);  // guards ready_, delayed_, keyOfId_, stopRequested_
    ready.swap(ready_);
    delayed.swap(delayed_);
    keyOfId_.clear();
    stopRequested_ = false;
  }
  // The tasks die here, unlocked: a destructor in their captures may post again. Such late
  // posts stay queued; a caller wanting a clean loop calls discardAll() again.
}

std::size_t RunLoop::pendingCount() const {
  std::lock_guard lock(mutex_);  // guards ready_, delayed_
  return ready_.size() + delayed_.size();
}

std::optional<Date> RunLoop::nextDueDate() const {
  std::lock_guard lock(mutex_);  // guards delayed_
  return earliestDueLocked();
}

std::optional<Date> RunLoop::nextPunctualDueDate() const {
  std::lock_guard lock(mutex_);  // guards delayed_
  return earliestDueLocked(/*punctualOnly=*/true);
}

}  // namespace platform
