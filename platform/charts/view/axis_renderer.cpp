/*
 * Computes an axis's label values and supplies the styles for its lines and labels.
 * computeAxisValues writes its results into the axis it shares, so it must run before label text
 * is taken from them. The style helpers read the axis on each call and so follow changes to its
 * appearance.
 */
#include "platform/charts/view/axis_renderer.hpp"

#include <cmath>

namespace platform::charts {

namespace {

// More labels than any sane axis has: a guard against a range that overflows the loop.
constexpr double kMaximumLabels = 1000;

}  // namespace

// For 0.23 the magnitude is 0.1 and the leading part 2.3, so step 5 gives 0.5. A leading part
// above 5 moves on to the next power of ten.
double niceNumberAtLeast(double value) {
  const double magnitude = std::pow(10.0, std::floor(std::log10(value)));
  const double leading = value / magnitude;  // 1 <= leading < 10
  for (const double step : {1.0, 2.0, 5.0}) {
    if (leading <= step) return step * magnitude;
  }
  return 10 * magnitude;
}

AxisRenderer::AxisRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler,
                           std::shared_ptr<AxisBase> axis,
                           std::shared_ptr<const Transformer> transformer)
    : viewPort_(std::move(viewPortHandler)),
      axis_(std::move(axis)),
      transformer_(std::move(transformer)) {}

void AxisRenderer::computeAxisValues(double min, double max) {
  AxisBase& axis = *axis_;
  axis.entries.clear();
  axis.centeredEntries.clear();
  const double range = std::abs(max - min);
  // Fewer than two labels would divide by zero or less below. Returning here leaves the entries
  // empty and decimals as they were.
  if (axis.labelCount < 2 || !std::isfinite(range) || range == 0) return;

  double interval = range / (axis.labelCount - 1);
  if (axis.granularityEnabled && interval < axis.granularity) interval = axis.granularity;
  interval = niceNumberAtLeast(interval);
  if (!std::isfinite(interval) || interval <= 0) return;

  const double low = std::min(min, max);
  const double high = std::max(min, max);
  // For 3 to 47 with 6 labels the raw interval 8.8 becomes 10, n runs from 1 to 4 and the labels
  // are 10, 20, 30 and 40. Multiplying n each time keeps rounding errors from adding up.
  const double first = std::ceil(low / interval);
  const double last = std::floor(high / interval);
  if (last - first > kMaximumLabels) return;
  for (double n = first; n <= last; ++n) {
    const double value = n * interval;
    axis.entries.push_back(value == 0 ? 0.0 : value);  // never "-0"
  }
  // An interval of 0.05 has -log10 of about 1.3, hence 2 decimals; 0.5 needs 1.
  axis.decimals = interval < 1 ? static_cast<int>(std::ceil(-std::log10(interval))) : 0;
  if (axis.centerAxisLabels) {
    for (const double value : axis.entries) axis.centeredEntries.push_back(value + interval / 2);
  }
}

StrokeStyle AxisRenderer::axisLineStyle() const {
  return chartLineStyle(axis_->axisLineWidth, axis_->axisLineDash);
}

StrokeStyle AxisRenderer::gridLineStyle() const {
  return chartLineStyle(axis_->gridLineWidth, axis_->gridLineDash);
}

TextAttributes AxisRenderer::labelAttributes() const {
  return chartTextAttributes(axis_->labelFont, axis_->labelTextColor);
}

}  // namespace platform::charts
