#pragma once

// XAxisRenderer: draws the x axis: its line, its grid lines and its labels. Subclasses
// override the steps (computeAxisValues, renderAxisLine, drawLabels, renderAxisLabels).

#include <memory>
#include <string_view>
#include <vector>

#include "platform/charts/view/axis_renderer.hpp"
#include "platform/charts/view/x_axis.hpp"

namespace platform::charts {

class XAxisRenderer : public AxisRenderer {
 public:
  XAxisRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler, std::shared_ptr<XAxis> axis,
                std::shared_ptr<const Transformer> transformer);

  XAxis& xAxis() const { return *xAxis_; }

  /// Zoomed in, the range is the part between the content's left and right edges.
  void computeAxis(double min, double max) override;
  /// The size of the widest label, straight and rotated, into the axis.
  virtual void computeSize();

  /// Draws the labels at the axis's label position (below the content for `bottom`, with
  /// their top at contentBottom + yOffset).
  void renderAxisLabels(ChartContext& context) override;
  /// The line along the content's edge on the labels' side, from its left to its right.
  void renderAxisLine(ChartContext& context) override;
  void renderGridLines(ChartContext& context) override;

  /// Draws each label whose x lies within the content at vertical position `y` with `anchor`.
  virtual void drawLabels(ChartContext& context, double y, Point anchor);
  virtual void drawLabel(ChartContext& context, std::string_view text, Point point,
                         const TextAttributes& attributes, Point anchor, double angleDegrees,
                         double maxWidth);

 protected:
  /// The x positions (chart points) of the labels: of the centred values with centred labels.
  std::vector<double> labelPositions() const;
  /// Moves the first label right and the last left by half their width when the axis avoids
  /// clipping them at the chart's edges; other labels keep `x`.
  double avoidingFirstLastClipping(std::size_t index, std::size_t count, double x,
                                   double width) const;
  /// The widest a label may be: the word-wrap share of one x unit, or 0 without word wrap.
  double maximumLabelWidth() const;

 private:
  std::shared_ptr<XAxis> xAxis_;
};

}  // namespace platform::charts
