#include "app/core/duration_text.hpp"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace korvane {

std::string hoursMinutesSeconds(platform::TimeInterval duration, HourDigits hours) {
  // Garbage in (a clock that went backwards, an unset value) must not stop the program.
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  // 2^63 seconds: past that the whole seconds do not fit a signed 64-bit count.
  constexpr double kLimit = 9223372036854775808.0;
  const std::int64_t seconds = duration >= kLimit ? std::numeric_limits<std::int64_t>::max()
                                                  : static_cast<std::int64_t>(duration);
  char text[64];
  const auto minutes = static_cast<long long>((seconds / 60) % 60);
  const auto rest = static_cast<long long>(seconds % 60);
  if (hours == HourDigits::always || seconds >= 3600) {
    std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  minutes, rest);
  } else {
    std::snprintf(text, sizeof text, "%02lld:%02lld", minutes, rest);
  }
  return text;
}

}  // namespace korvane
