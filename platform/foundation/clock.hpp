#pragma once

#include <atomic>

#include "platform/foundation/date.hpp"

namespace platform {

/// The one source of "now". Logic reads the clock it was given, never the wall clock.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual Date now() const = 0;
};

/// Wall-clock time (std::chrono::system_clock).
class SystemClock final : public Clock {
 public:
  Date now() const override;
};

/// Time that moves only when told to: tests and the run loop's advance(). Readable from any thread.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(Date start = Date{}) : now_(start.sinceReferenceDate) {}

  Date now() const override { return Date{now_.load(std::memory_order_acquire)}; }
  void set(Date date) { now_.store(date.sinceReferenceDate, std::memory_order_release); }
  void advance(TimeInterval seconds) { set(now().addingTimeInterval(seconds)); }

 private:
  std::atomic<double> now_;  // seconds since 2001-01-01 00:00:00 UTC
};

}  // namespace platform
