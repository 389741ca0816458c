#pragma once

// testing::TaskEnvironment: virtual time for one test.
//
// While it lives, RunLoop::main() reads a VirtualClock that starts at `start`, and the thread
// that made it is the main thread. Time moves only through advance(). On destruction every task
// and timer still queued on the main loop is dropped without running, and the previous clock
// comes back. One environment at a time (a second one stops the program).
//
// The traps of runUntilIdle() (and of advance(), which drains the loop after each due item):
//  - It runs only the main loop. Work on worker threads (OperationQueue, global or serial
//    dispatch queues) is not waited for: wait on that queue first (waitUntilAllOperationsAre-
//    Finished, sync), then runUntilIdle() for whatever it posted back to main.
//  - Work a worker posts to main *after* runUntilIdle() returned stays queued: "idle" means idle
//    at that moment, not "nothing will ever come".
//  - It never moves time: a 0.5 s asyncAfter or a timer does not run until advance() passes its
//    due date, however often runUntilIdle() is called.
//  - A task that posts itself again every time never lets the loop idle; the loop stops the
//    program after ten million tasks rather than hang.
//  - Tasks run on the calling thread with no lock held; a task that blocks waiting for the main
//    thread (DispatchQueue::main().sync from main) deadlocks, and the debug check stops it.
//  - Inside `namespace platform`, `testing::` names this namespace, not GoogleTest's: write
//    `::testing::Test` there.

#include <memory>

#include "platform/foundation/clock.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/run_loop.hpp"

namespace platform::testing {

class TaskEnvironment {
 public:
  /// Starts virtual time at `start` (seconds since 2001-01-01 UTC).
  explicit TaskEnvironment(Date start = Date{});
  TaskEnvironment(const TaskEnvironment&) = delete;
  TaskEnvironment& operator=(const TaskEnvironment&) = delete;
  ~TaskEnvironment();

  /// Moves virtual time forward, running timers and delayed blocks at their due dates.
  void advance(TimeInterval seconds);
  /// Drains the main loop without moving time; true if anything ran.
  bool runUntilIdle();

  Date now() const { return clock_->now(); }
  VirtualClock& clock() { return *clock_; }
  RunLoop& runLoop() { return loop_; }

 private:
  RunLoop& loop_;
  std::shared_ptr<VirtualClock> clock_;
  std::shared_ptr<Clock> previousClock_;
};

}  // namespace platform::testing
