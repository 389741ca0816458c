#pragma once

namespace platform::charts {

class LineChartView;
class ChartDataEntry;
struct Highlight;

/// What a chart tells about the user's touches. Every operation defaults to nothing.
class ChartViewDelegate {
 public:
  virtual ~ChartViewDelegate() = default;
  /// The user picked an entry (a tap, or a drag with highlighting per drag on).
  virtual void chartValueSelected(LineChartView& chart, const ChartDataEntry& entry,
                                  const Highlight& highlight) {}
  /// The user's touch picked nothing.
  virtual void chartValueNothingSelected(LineChartView& chart) {}
  /// The user zoomed, by these factors since the last call.
  virtual void chartScaled(LineChartView& chart, double scaleX, double scaleY) {}
  /// The user dragged the zoomed content, by these distances (points) since the last call.
  virtual void chartTranslated(LineChartView& chart, double dX, double dY) {}
};

}  // namespace platform::charts
