#include "platform/foundation/timer.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

namespace platform {
namespace {

// A repeating timer with a zero interval would fire on every pass and keep the loop from
// ever idling, so intervals are raised to this floor (seconds).
constexpr TimeInterval kMinimumInterval = 0.0001;

}  // namespace

std::shared_ptr<Timer> Timer::scheduled(TimeInterval interval, Repeats repeats, Block block) {
  return scheduled(RunLoop::main(), interval, repeats, std::move(block));
}

std::shared_ptr<Timer> Timer::scheduled(RunLoop& loop, TimeInterval interval, Repeats repeats,
                                        Block block) {
  auto timer = std::make_shared<Timer>(Passkey{}, loop, interval, repeats, std::move(block));
  timer->scheduleAt(loop.now().addingTimeInterval(timer->interval_));
  return timer;
}

Timer::Timer(Passkey, RunLoop& loop, TimeInterval interval, Repeats repeats, Block block)
    : loop_(loop),
      interval_(std::isnan(interval) ? kMinimumInterval : std::max(interval, kMinimumInterval)),
      repeats_(repeats == Repeats::yes),
      block_(std::make_shared<Block>(std::move(block))) {}

void Timer::scheduleAt(Date due) {
  fireDate_ = due;
  // The loop keeps the timer alive until this firing runs or is cancelled.
  scheduledId_ = loop_.schedule(
      due, [self = shared_from_this()] { self->onScheduledFiring(); },
      repeats_ ? RunLoop::Lateness::allowed : RunLoop::Lateness::notAllowed);
}

void Timer::onScheduledFiring() {
  scheduledId_ = 0;
  if (!isValid()) return;
  missedFirings_ = 0;
  if (repeats_) {
    // Plan from the planned time; skip the firings the loop was too late for.
    const Date planned = fireDate_;
    const Date now = loop_.now();
    const TimeInterval late = now.timeIntervalSince(planned);
    double skipped = late >= interval_ ? std::floor(late / interval_) : 0;
    // Rounding may land the next firing on now; it belongs after.
    if (planned.addingTimeInterval(interval_ * (skipped + 1)) <= now) ++skipped;
    missedFirings_ = static_cast<std::uint64_t>(skipped);
    // Scheduled before the block runs, so that invalidate() inside the block cancels it.
    scheduleAt(planned.addingTimeInterval(interval_ * (skipped + 1)));
  }
  runBlock();
  missedFirings_ = 0;
  if (!repeats_) invalidate();
}

void Timer::fire() {
  loop_.assertOnLoopThread();
  if (!isValid()) return;
  missedFirings_ = 0;
  runBlock();
  if (!repeats_) invalidate();
}

void Timer::runBlock() {
  const auto block = block_;  // keeps the block alive even if it invalidates this timer
  if (block && *block) (*block)(*this);
}

void Timer::invalidate() {
  loop_.assertOnLoopThread();
  if (!valid_.exchange(false, std::memory_order_acq_rel)) return;
  if (scheduledId_ != 0) loop_.cancel(std::exchange(scheduledId_, 0));
  block_.reset();
}

}  // namespace platform
