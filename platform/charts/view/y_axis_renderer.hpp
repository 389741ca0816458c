#pragma once

// YAxisRenderer: draws a value axis: its line, its grid lines and its labels. Subclasses
// override drawYLabels to change how the labels are placed.

#include <memory>
#include <span>
#include <vector>

#include "platform/charts/view/axis_renderer.hpp"
#include "platform/charts/view/y_axis.hpp"

namespace platform::charts {

class YAxisRenderer : public AxisRenderer {
 public:
  YAxisRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler, std::shared_ptr<YAxis> axis,
                std::shared_ptr<const Transformer> transformer);

  YAxis& yAxis() const { return *yAxis_; }

  /// Zoomed in vertically, the range is the part between the content's bottom and top edges.
  void computeAxis(double min, double max) override;

  /// Works out the labels' fixed x and alignment from the axis's side and label position
  /// (outside on the left: right-aligned at offsetLeft - xOffset; outside on the right:
  /// left-aligned at contentRight + xOffset; inside: the mirror images) and draws them with a
  /// vertical offset of lineHeight / 2.5 + yOffset - lineHeight from their grid lines.
  void renderAxisLabels(ChartContext& context) override;
  /// The line along the content's left or right edge.
  void renderAxisLine(ChartContext& context) override;
  void renderGridLines(ChartContext& context) override;

  /// Draws the labels at (fixedX + labelXOffset, position.y + offset), from the bottom one
  /// (unless drawBottomYLabelEntry is off) to the top one (unless drawTopYLabelEntry is off).
  virtual void drawYLabels(ChartContext& context, double fixedX, std::span<const Point> positions,
                           double offset, TextAlignment alignment);

 protected:
  /// The label values as chart points (x 0).
  std::vector<Point> transformedPositions() const;

 private:
  std::shared_ptr<YAxis> yAxis_;
};

}  // namespace platform::charts
