#pragma once

#include "platform/charts/view/axis_base.hpp"

namespace platform::charts {

/// Which value axis a data set is drawn against.
enum class AxisDependency { left, right };

enum class YAxisLabelPosition { outsideChart, insideChart };

/// A value axis, on the left or the right of the content. Its range gets 10 % of the data
/// range as space at each free end (see AxisBase).
class YAxis : public AxisBase {
 public:
  explicit YAxis(AxisDependency dependency = AxisDependency::left) : dependency_(dependency) {}

  AxisDependency axisDependency() const { return dependency_; }

  YAxisLabelPosition labelPosition = YAxisLabelPosition::outsideChart;
  /// Moves every label horizontally (points), after the alignment.
  double labelXOffset = 0;
  bool drawBottomYLabelEntry = true;
  bool drawTopYLabelEntry = true;
  /// Bounds of the width the axis takes beside the content (points; a maximum of 0: none).
  double minWidth = 0;
  double maxWidth = 0;

  /// The width the axis needs: its widest label plus xOffset on both sides, within
  /// [minWidth, maxWidth]; 0 when it draws no labels.
  double requiredWidth() const;
  /// Whether the axis takes room beside the content (enabled, labels outside).
  bool needsOffset() const {
    return enabled && drawLabels && labelPosition == YAxisLabelPosition::outsideChart;
  }

 private:
  AxisDependency dependency_;
};

}  // namespace platform::charts
