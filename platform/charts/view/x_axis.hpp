#pragma once

#include "platform/charts/view/axis_base.hpp"

namespace platform::charts {

enum class XAxisLabelPosition { top, bottom, bothSided, topInside, bottomInside };

/// The horizontal axis. Its range has no space added at either end by default.
class XAxis : public AxisBase {
 public:
  XAxis();

  XAxisLabelPosition labelPosition = XAxisLabelPosition::bottom;
  double labelRotationAngle = 0;  // degrees, clockwise on screen
  /// Moves the first and the last label inside the content when they would stick out.
  bool avoidFirstLastClipping = false;
  /// Wraps labels at `wordWrapWidthPercent` of the distance between two x values.
  bool wordWrapEnabled = false;
  double wordWrapWidthPercent = 1;

  // The size of the widest label, straight and rotated (points; set by the axis renderer).
  double labelWidth = 1;
  double labelHeight = 1;
  double labelRotatedWidth = 1;
  double labelRotatedHeight = 1;
};

}  // namespace platform::charts
