#include "app/core/shown_digits.hpp"

#include <algorithm>
#include <cmath>

namespace korvane {

std::optional<std::int64_t> ShownDigits::of(double value, int fractionDigits) {
  // Whole numbers below 2^52 and their doubles agree exactly; past 15 fraction digits a double
  // has no digits left to compare.
  if (!std::isfinite(value) || std::signbit(value) || fractionDigits < 0 || fractionDigits > 15) {
    return std::nullopt;
  }
  if (value == 0) return 0;  // at rest: exact, and common
  const double scaled = value * std::pow(10.0, fractionDigits);
  if (scaled >= 0x1p52) return std::nullopt;
  const double whole = std::floor(scaled);
  if (fractionDigits > 0) {
    // The formatter cuts the decimal reading of `value`, which lies within half a unit in the
    // last place of it, and `scaled` is rounded once more: together under 1e-15 of `scaled` off,
    // so a margin a thousand times that keeps the cut on the same side.
    const double margin = 1e-12 * std::max(1.0, scaled);
    const double fraction = scaled - whole;
    if (fraction < margin || fraction > 1 - margin) return std::nullopt;
  }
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
