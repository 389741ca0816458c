#pragma once

// The main run loop: the one place where main-thread work waits its turn.
//
// Invariants:
//  1. Posted tasks run in the order they were posted (FIFO), each exactly once, on the thread
//     that runs the loop (runUntilIdle, advance or run); post() and asyncAfter() are safe from
//     any thread.
//  2. A delayed item never runs before the clock reaches its due date. Once due it joins the back
//     of the posted-task queue (checked whenever a task is posted or taken), so work runs in the
//     order it became ready: a stream of posts cannot starve a due timer, and a due timer does
//     not jump ahead of posts made before it was due. Items due together keep their
//     (due date, scheduling) order.
//  3. Under a VirtualClock time moves only in advance() and jump(). advance() sets the clock to
//     each due date in turn, so every delayed item sees now() equal to its own due date. jump()
//     does the same for punctual items only: items that allow lateness (a repeating timer's
//     firings) run late, at the next punctual date or the target, as after the device slept.
//  4. Tasks run with no lock held: a task may post, schedule, cancel or stop freely.
//  5. A move of time too small for a Date to tell apart at the clock's date moves the clock one
//     step of its resolution, so a caller closing in on an end by what is left of it never waits
//     there for ever.
//
// States of run(): idle (not running) -> running (run()) -> stopping (stop(), taken at the next
// task boundary) -> idle. A stop() that arrives while not running is kept for the next run().
//
// Threading: main() belongs to the main thread; its draining functions assert it in debug builds.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/date.hpp"

namespace platform {

class RunLoop {
 public:
  using Task = std::function<void()>;
  /// Names a scheduled delayed item so it can be cancelled; 0 is never used.
  using ScheduledId = std::uint64_t;
  /// Whether a delayed item may run after its due date when the clock jumps (jump()). A
  /// repeating timer allows it: it fires once after a jump however many firings it passed.
  enum class Lateness { notAllowed, allowed };

  /// A loop of its own (tests of run(), helpers). Programs use main().
  explicit RunLoop(std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;
  ~RunLoop();

  /// The main thread's loop, made on first use on the calling thread, which becomes main.
  static RunLoop& main();

  Date now() const;
  void useClock(std::shared_ptr<Clock> clock);
  std::shared_ptr<Clock> clock() const;
  /// The installed clock if it is a VirtualClock, else null.
  std::shared_ptr<VirtualClock> virtualClock() const;
  bool isMainThread() const;
  /// Debug builds: stops the program if this is the main loop and the caller is not main.
  void assertOnLoopThread() const;

  /// Queues a task at the back of the queue. Any thread.
  void post(Task task);
  /// Runs `task` once `seconds` have passed on the loop's clock (negative counts as 0). Any thread.
  void asyncAfter(TimeInterval seconds, Task task);
  /// The general form behind asyncAfter and timers: runs `task` at `due`. Any thread.
  ScheduledId schedule(Date due, Task task, Lateness lateness = Lateness::notAllowed);
  /// Drops a scheduled item that has not started yet; false if it already ran or was cancelled.
  bool cancel(ScheduledId id);

  /// Runs posted tasks and due delayed items, including those they post, until none is left.
  /// Time does not move (under a VirtualClock). Returns whether any task ran.
  bool runUntilIdle();
  /// VirtualClock only: moves time forward by `seconds`, running each delayed item at its due
  /// date in time order and draining the queue after each.
  void advance(TimeInterval seconds);
  /// VirtualClock only: moves time forward by `seconds` as a device that slept through them:
  /// punctual items run at their due dates as in advance(), while items that allow lateness
  /// run once the clock stops next, so a long quiet stretch costs one pass.
  void jump(TimeInterval seconds);

  /// Runs tasks as they come, in real time, waiting until the next due item or post, until stop().
  /// Under a VirtualClock only posts and advance() make items due.
  void run();
  /// Makes run() return after the task in progress. Any thread.
  void stop();

  /// Drops every queued and scheduled task without running it (the test environment's reset).
  void discardAll();
  /// Posted plus scheduled tasks waiting.
  std::size_t pendingCount() const;
  /// When the earliest delayed item falls due; none when nothing is scheduled. A driver of a
  /// VirtualClock advances straight to it, so a quiet stretch costs nothing.
  std::optional<Date> nextDueDate() const;
  /// The same for the items that do not allow lateness: where a jump() has to stop.
  std::optional<Date> nextPunctualDueDate() const;

 private:
  struct Entry {
    ScheduledId id = 0;
    Task task;
    Lateness lateness = Lateness::notAllowed;
  };
  using DueKey = std::pair<double, std::uint64_t>;  // (due, seconds since 2001; scheduling order)

  // Moves every delayed item due at `now` to the back of ready_. Needs mutex_.
  void promoteDueLocked(Date now);
  // Runs the next ready task, if any; false when nothing was ready.
  bool runOne();
  std::optional<Date> earliestDueLocked(bool punctualOnly = false) const;
  // advance() and jump(): the clock stops at each item due by the target (each punctual one).
  void moveTime(TimeInterval seconds, bool punctualOnly);

  bool isMain_ = false;
  mutable std::mutex mutex_;  // guards every member below
  std::condition_variable wake_;
  std::shared_ptr<Clock> clock_;
  std::deque<Entry> ready_;                // posted and promoted tasks, FIFO
  std::map<DueKey, Entry> delayed_;        // not yet due, by due date then order
  std::map<ScheduledId, DueKey> keyOfId_;  // delayed_ entries by id, for cancel()
  std::uint64_t nextSequence_ = 1;
  std::uint64_t changes_ = 0;  // bumped by every post/schedule/stop, to wake run()
  bool stopRequested_ = false;
};

}  // namespace platform
