/*
 * Turns axis values into label texts: durations go through a platform formatter, other values are
 * cut to whole numbers, and "-" stands in when there is no text to show.
 */
#include "app/modules/saved_trip/graph_axis_formatters.hpp"

#include <cmath>

namespace korvane {

std::optional<long long> truncatedValue(double value) {
  if (!std::isfinite(value)) return std::nullopt;
  const double whole = std::trunc(value);
  // -2^63 is representable and in range; 2^63 is the first value above it.
  if (whole < -9223372036854775808.0 || whole >= 9223372036854775808.0) return std::nullopt;
  // Converting a double outside the integer's range is undefined behaviour, so both checks above
  // must come first.
  return static_cast<long long>(whole);
}

std::string truncatedValueText(double value) {
  const std::optional<long long> whole = truncatedValue(value);
  return whole ? std::to_string(*whole) : "-";
}

std::string TimestampFormatter::stringForValue(double value,
                                               const platform::charts::AxisBase&) const {
  return durationFormatter().string(value).value_or("-");
}

// Creates the formatter on the first call and reuses it. The member is written from a const method
// without a lock, so keep calls on one thread.
const platform::DurationFormatter& TimestampFormatter::durationFormatter() const {
  if (!formatter_) {
    using platform::DurationFormatter;
    formatter_ =
        std::make_unique<DurationFormatter>(DurationFormatter::UnitsStyle::positional,
                                            DurationFormatter::AllowedUnits{true, true, false},
                                            DurationFormatter::ZeroFormattingBehavior::pad);
  }
  return *formatter_;
}

}  // namespace korvane
