#include "app/modules/speedometer/shown_digits.hpp"

#include <cmath>

namespace korvane {

namespace {

// Far below a last place at any speed or distance we show, far above a double's error there.
constexpr double kCutNoise = 1e-6;  // of the last place
constexpr double kLargestCounted = 1e15;

}  // namespace

std::optional<std::int64_t> ShownDigits::of(double value, int fractionDigits) {
  if (value == 0) return 0;  // at rest: exact, and common
  const double scaled = value * std::pow(10.0, fractionDigits);
  if (!(scaled >= 0) || scaled > kLargestCounted) return std::nullopt;
  const double whole = std::floor(scaled);
  if (scaled - whole < kCutNoise || whole + 1 - scaled < kCutNoise) return std::nullopt;
  return static_cast<std::int64_t>(whole);
}

bool ShownDigits::unchanged(double value, int fractionDigits) {
  const auto digits = of(value, fractionDigits);
  if (digits && shown_ && shown_->digits == *digits && shown_->fractionDigits == fractionDigits) {
    return true;
  }
  shown_ = digits ? std::optional<Shown>(Shown{*digits, fractionDigits}) : std::nullopt;
  return false;
}

}  // namespace korvane
