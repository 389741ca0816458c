/*
 * Turns the system clock's reading into a Date.
 */
#include "platform/foundation/clock.hpp"

#include <chrono>

namespace platform {

Date SystemClock::now() const {
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  // The double keeps fractions of a second; Unix time 978307200 becomes 0.
  return Date::fromUnixTime(std::chrono::duration<double>(sinceEpoch).count());
}

}  // namespace platform
