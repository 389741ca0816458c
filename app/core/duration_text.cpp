#include "app/core/duration_text.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace korvane {

std::string hoursMinutesSeconds(platform::TimeInterval duration, HourDigits hours) {
  // Garbage in (a clock that went backwards, an unset value) must not stop the program.
  if (!std::isfinite(duration) || duration < 0) duration = 0;
  // 2^63 seconds: past that the whole seconds do not fit a signed 64-bit count.
  constexpr double kLimit = 9223372036854775808.0;
  const std::int64_t seconds = duration >= kLimit ? std::numeric_limits<std::int64_t>::max()
                                                  : static_cast<std::int64_t>(duration);
  // Built digit by digit: a recording shows one each second, and printf's parsing cost more
  // than the text.
  std::string text;
  const auto appendTwoDigits = [&text](std::int64_t value) {
    text += static_cast<char>('0' + value / 10);
    text += static_cast<char>('0' + value % 10);
  };
  if (hours == HourDigits::always || seconds >= 3600) {
    const std::int64_t wholeHours = seconds / 3600;
    if (wholeHours < 10) text += '0';
    std::array<char, 24> digits{};
    const auto written = std::to_chars(digits.data(), digits.data() + digits.size(), wholeHours);
    text.append(digits.data(), written.ptr);
    text += ':';
  }
  appendTwoDigits((seconds / 60) % 60);
  text += ':';
  appendTwoDigits(seconds % 60);
  return text;
}

}  // namespace korvane
