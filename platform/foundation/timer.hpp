#pragma once

// Timers on a run loop.
//
// Invariants:
//  1. While valid, a timer has exactly one pending firing scheduled on its loop, and the loop
//     holds the timer (a shared_ptr) through it: dropping the caller's pointer does not stop it.
//     invalidate() cancels that firing and releases the block (breaking cycles through it).
//  2. A repeating timer's next firing is planned from the planned time of the last one, not from
//     when it actually ran, so it does not drift. If the loop was late by whole intervals (the
//     clock jumped, as when a device sleeps), the missed firings are skipped: it fires once,
//     tells the block how many firings that run stands for (missedFirings()), then fires at its
//     next planned time after now. Its firings allow lateness, so RunLoop::jump() passes them.
//  3. A one-shot timer is invalid once its block has run, whether by its firing or by fire().
//
// States: valid (scheduled()) -> invalid (invalidate(), or a one-shot after it ran). Never back.
// Threading: scheduled(), invalidate() and fire() belong to the loop's thread; isValid() any.
// A timer must not outlive its loop (the main loop lives as long as the program).

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/foundation/date.hpp"
#include "platform/foundation/run_loop.hpp"

namespace platform {

/// Whether a timer fires again after each firing.
enum class Repeats : bool { no = false, yes = true };

class Timer : public std::enable_shared_from_this<Timer> {
  struct Passkey {};

 public:
  using Block = std::function<void(Timer&)>;

  /// A timer on RunLoop::main() first firing `interval` seconds from now.
  static std::shared_ptr<Timer> scheduled(TimeInterval interval, Repeats repeats, Block block);
  /// The same on a given loop.
  static std::shared_ptr<Timer> scheduled(RunLoop& loop, TimeInterval interval, Repeats repeats,
                                          Block block);

  /// Stops the timer for good; does nothing if it is already invalid.
  void invalidate();
  /// Runs the block now. A repeating timer keeps its schedule; a one-shot timer becomes invalid.
  /// Does nothing on an invalid timer.
  void fire();
  bool isValid() const { return valid_.load(std::memory_order_acquire); }

  TimeInterval timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }
  /// The planned time of the next firing (meaningless once invalid).
  Date fireDate() const { return fireDate_; }
  /// Inside the block: the planned firings skipped before this one because the loop ran late
  /// (0 when on time), so a block that counts firings can count those too.
  std::uint64_t missedFirings() const { return missedFirings_; }

  Timer(Passkey, RunLoop& loop, TimeInterval interval, Repeats repeats, Block block);

 private:
  void scheduleAt(Date due);
  void onScheduledFiring();
  void runBlock();

  RunLoop& loop_;
  TimeInterval interval_;  // seconds between firings (at least a tenth of a millisecond)
  bool repeats_;
  std::shared_ptr<Block> block_;  // shared so a running block survives invalidate() inside it
  std::atomic<bool> valid_{true};
  Date fireDate_;                         // planned time of the pending firing
  RunLoop::ScheduledId scheduledId_ = 0;  // the pending firing on loop_, 0 when none
  std::uint64_t missedFirings_ = 0;       // of the firing being run
};

}  // namespace platform
