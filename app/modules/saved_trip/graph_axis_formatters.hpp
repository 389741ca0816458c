#pragma once

// The label texts of the trip graphs' axes: the time axis in hours and minutes, the value axes
// as whole numbers.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/charts/view/axis_value_formatter.hpp"
#include "platform/foundation/duration_formatter.hpp"

namespace korvane {

/// A value cut toward zero to a whole number, without grouping (12.9 is "12", -3.7 is "-3");
/// "-" for a value that is not finite or lies outside the 64-bit integer range.
std::string truncatedValueText(double value);
/// The value cut toward zero, when it is finite and within the 64-bit integer range.
std::optional<long long> truncatedValue(double value);

/// The time axis: seconds as hours and minutes ("1:05"), what is left below a minute cut off.
class TimestampFormatter final : public platform::charts::AxisValueFormatter {
 public:
  /// The caption of the time axis.
  static constexpr std::string_view timeFormat = "hh:mm";

  std::string stringForValue(double value, const platform::charts::AxisBase& axis) const override;

 private:
  const platform::DurationFormatter& durationFormatter() const;

  mutable std::unique_ptr<platform::DurationFormatter> formatter_;  // made on first use
};

/// The speed axis: whole numbers.
class SpeedFormatter final : public platform::charts::AxisValueFormatter {
 public:
  std::string stringForValue(double value, const platform::charts::AxisBase&) const override {
    return truncatedValueText(value);
  }
};

/// The altitude axis: whole numbers.
class AltitudeFormatter final : public platform::charts::AxisValueFormatter {
 public:
  std::string stringForValue(double value, const platform::charts::AxisBase&) const override {
    return truncatedValueText(value);
  }
};

}  // namespace korvane
