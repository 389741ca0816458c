/*
 * Works out an axis's range and turns its label values into text. calculate combines the data's
 * extremes with the ends fixed by the setters, and setRange stores both ends and their distance
 * together. Label text comes from entries through the formatter in use, so longestLabel describes
 * the entries present when it is called.
 */
#include "platform/charts/view/axis_base.hpp"

#include <cmath>
#include <cstdio>

#include "platform/charts/view/chart_context.hpp"

namespace platform::charts {

std::string DefaultAxisValueFormatter::stringForValue(double value, const AxisBase& axis) const {
  if (!std::isfinite(value)) return "-";
  char text[64];
  // The zero test also holds for -0.0, which therefore prints without a minus sign. snprintf cuts
  // text that would overflow the buffer and still terminates it.
  std::snprintf(text, sizeof text, "%.*f", axis.decimals, value == 0 ? 0.0 : value);
  return text;
}

AxisBase::AxisBase() : labelFont(Font::fallback(10)) {}

void AxisBase::setValueFormatter(std::shared_ptr<const AxisValueFormatter> formatter) {
  formatter_ = std::move(formatter);
}

// The default is one static object shared by the axes without a formatter of their own.
const AxisValueFormatter& AxisBase::valueFormatter() const {
  static const DefaultAxisValueFormatter defaultFormatter;
  return formatter_ ? *formatter_ : defaultFormatter;
}

std::string AxisBase::formattedLabel(std::size_t index) const {
  if (index >= entries.size()) return {};
  return valueFormatter().stringForValue(entries[index], *this);
}

std::string AxisBase::longestLabel() const {
  const TextAttributes attributes = chartTextAttributes(labelFont, labelTextColor);
  std::string longest;
  double widest = -1;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string text = formattedLabel(i);
    const double width = chartTextSize(text, attributes).width;
    if (width > widest) {
      widest = width;
      longest = std::move(text);
    }
  }
  return longest;
}

// The flag makes later calculate calls keep this value; after a reset, the old minimum stays until
// the range is worked out again.
void AxisBase::setAxisMinimum(double value) {
  customMinimum_ = true;
  setRange(value, maximum_);
}

void AxisBase::setAxisMaximum(double value) {
  customMaximum_ = true;
  setRange(minimum_, value);
}

void AxisBase::setRange(double minimum, double maximum) {
  minimum_ = minimum;
  maximum_ = maximum;
  range_ = std::abs(maximum - minimum);
}

void AxisBase::calculate(double dataMin, double dataMax) {
  if (std::isnan(dataMin)) dataMin = 0;
  if (std::isnan(dataMax)) dataMax = 0;
  double low = customMinimum_ ? minimum_ : dataMin;
  double high = customMaximum_ ? maximum_ : dataMax;
  const double spread = dataMax - dataMin;
  if (!customMinimum_ && !customMaximum_) {
    low = dataMin - spaceMin * spread;
    high = dataMax + spaceMax * spread;
  } else if (!customMaximum_) {
    // A minimum fixed at 0 with data up to 50 and spaceMax 0.1 gives 0 + 55. Data wholly below the
    // minimum puts high under low, which the next check repairs.
    high = dataMax + spaceMax * (dataMax - low);
  } else if (!customMinimum_) {
    low = dataMin - spaceMin * (high - dataMin);
  }
  // Data that is all 5 without extra fixed ends gives 5 to 6; a maximum alone fixed at 5 gives 4
  // to 5. With both ends fixed the minimum wins: 10 and 3 become 10 to 11.
  if (!(high > low)) {
    if (customMaximum_ && !customMinimum_) {
      low = high - 1;
    } else {
      high = low + 1;
    }
  }
  setRange(low, high);
}

}  // namespace platform::charts
