#pragma once

#include <string>

namespace platform::charts {

class AxisBase;

/// Turns an axis value into the text of its label.
class AxisValueFormatter {
 public:
  virtual ~AxisValueFormatter() = default;
  virtual std::string stringForValue(double value, const AxisBase& axis) const = 0;
};

/// The formatter an axis uses when it is given none: the value with the axis's decimals
/// (worked out from the label interval), "-" for a value that is not finite.
class DefaultAxisValueFormatter final : public AxisValueFormatter {
 public:
  std::string stringForValue(double value, const AxisBase& axis) const override;
};

}  // namespace platform::charts
