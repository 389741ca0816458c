/*
 * Turns a value range into x axis entries, measures the widest label, then draws labels, grid
 * lines and the axis line. computeAxis comes first: it has the entries worked out and stores the
 * label sizes in the shared XAxis, where the topInside and bottomInside placements read them back.
 * Labels and grid lines both take their places from labelPositions(), so they stay aligned. The
 * three render methods return early when the axis or their own part is switched off.
 */
#include "platform/charts/view/x_axis_renderer.hpp"

#include <cmath>
#include <numbers>

namespace platform::charts {

// The base is initialised before xAxis_, so it gets a copy of axis; moving it there would leave
// xAxis_ null. The axis itself must not be null, as xAxis() dereferences it.
XAxisRenderer::XAxisRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler,
                             std::shared_ptr<XAxis> axis,
                             std::shared_ptr<const Transformer> transformer)
    : AxisRenderer(std::move(viewPortHandler), axis, std::move(transformer)),
      xAxis_(std::move(axis)) {}

void XAxisRenderer::computeAxis(double min, double max) {
  const ViewPortHandler& viewPort = viewPortHandler();
  // The caller's min and max stand when the content is at most 10 wide or the view is fully zoomed
  // out; otherwise both are overwritten.
  if (viewPort.contentWidth() > 10 && !viewPort.isFullyZoomedOutX()) {
    min = transformer().valueForTouchPoint(Point{viewPort.contentLeft(), viewPort.contentTop()}).x;
    max = transformer().valueForTouchPoint(Point{viewPort.contentRight(), viewPort.contentTop()}).x;
  }
  computeAxisValues(min, max);
  computeSize();
}

void XAxisRenderer::computeSize() {
  XAxis& axis = xAxis();
  const Size size = chartTextSize(axis.longestLabel(), labelAttributes());
  const double angle = axis.labelRotationAngle * std::numbers::pi / 180;
  axis.labelWidth = size.width;
  axis.labelHeight = size.height;
  // The box around a rotated w by h label is |w cos| + |h sin| wide and |w sin| + |h cos| high: 40
  // by 10 turned 90 degrees takes 10 by 40. The absolute values keep the sizes positive where sine
  // or cosine is negative.
  axis.labelRotatedWidth =
      std::abs(size.width * std::cos(angle)) + std::abs(size.height * std::sin(angle));
  axis.labelRotatedHeight =
      std::abs(size.width * std::sin(angle)) + std::abs(size.height * std::cos(angle));
}

void XAxisRenderer::renderAxisLabels(ChartContext& context) {
  const XAxis& axis = xAxis();
  if (!axis.enabled || !axis.drawLabels) return;
  const ViewPortHandler& viewPort = viewPortHandler();
  const double offset = axis.yOffset;
  switch (axis.labelPosition) {
    case XAxisLabelPosition::top:
      drawLabels(context, viewPort.contentTop() - offset, Point{0.5, 1});
      break;
    case XAxisLabelPosition::topInside:
      // Anchor y 1 puts the label's bottom on y, so its height is added to keep it below the edge:
      // contentTop 20, yOffset 4 and height 12 give y 36, and the label spans 24 to 36.
      drawLabels(context, viewPort.contentTop() + offset + axis.labelRotatedHeight, Point{0.5, 1});
      break;
    case XAxisLabelPosition::bottom:
      drawLabels(context, viewPort.contentBottom() + offset, Point{0.5, 0});
      break;
    case XAxisLabelPosition::bottomInside:
      drawLabels(context, viewPort.contentBottom() - offset - axis.labelRotatedHeight,
                 Point{0.5, 0});
      break;
    case XAxisLabelPosition::bothSided:
      drawLabels(context, viewPort.contentTop() - offset, Point{0.5, 1});
      drawLabels(context, viewPort.contentBottom() + offset, Point{0.5, 0});
      break;
  }
}

void XAxisRenderer::renderAxisLine(ChartContext& context) {
  const XAxis& axis = xAxis();
  if (!axis.enabled || !axis.drawAxisLine) return;
  const ViewPortHandler& viewPort = viewPortHandler();
  const XAxisLabelPosition position = axis.labelPosition;
  Path path;
  const auto edge = [&](double y) {
    path.moveTo(Point{viewPort.contentLeft(), y});
    path.lineTo(Point{viewPort.contentRight(), y});
  };
  if (position == XAxisLabelPosition::top || position == XAxisLabelPosition::topInside ||
      position == XAxisLabelPosition::bothSided) {
    edge(viewPort.contentTop());
  }
  if (position == XAxisLabelPosition::bottom || position == XAxisLabelPosition::bottomInside ||
      position == XAxisLabelPosition::bothSided) {
    edge(viewPort.contentBottom());
  }
  context.graphics().stroke(path, axis.axisLineColor, axisLineStyle());
}

void XAxisRenderer::renderGridLines(ChartContext& context) {
  const XAxis& axis = xAxis();
  if (!axis.enabled || !axis.drawGridLines) return;
  const ViewPortHandler& viewPort = viewPortHandler();
  Path path;
  for (const double x : labelPositions()) {
    // Positions exactly on an edge still get a line.
    if (x < viewPort.contentLeft() || x > viewPort.contentRight()) continue;
    path.moveTo(Point{x, viewPort.contentTop()});
    path.lineTo(Point{x, viewPort.contentBottom()});
  }
  if (!path.isEmpty()) context.graphics().stroke(path, axis.gridColor, gridLineStyle());
}

void XAxisRenderer::drawLabels(ChartContext& context, double y, Point anchor) {
  const XAxis& axis = xAxis();
  const TextAttributes attributes =
      chartTextAttributes(axis.labelFont, axis.labelTextColor, TextAlignment::center);
  const double maxWidth = maximumLabelWidth();
  const std::vector<double> positions = labelPositions();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    double x = positions[i];
    // The test uses the unshifted position, so clipping avoidance cannot change which labels are
    // drawn. The index also counts skipped labels, which keeps text and position paired and makes
    // first and last mean the ends of the whole list.
    if (!viewPortHandler().isInBoundsX(x)) continue;
    const std::string text = axis.formattedLabel(i);
    if (axis.avoidFirstLastClipping) {
      x = avoidingFirstLastClipping(i, positions.size(), x, chartTextSize(text, attributes).width);
    }
    drawLabel(context, text, Point{x, y}, attributes, anchor, axis.labelRotationAngle, maxWidth);
  }
}

// The text is a view of a string local to the loop in drawLabels, so an override must not keep it
// past the call.
void XAxisRenderer::drawLabel(ChartContext& context, std::string_view text, Point point,
                              const TextAttributes& attributes, Point anchor, double angleDegrees,
                              double maxWidth) {
  context.drawText(text, point, anchor, angleDegrees, attributes, maxWidth);
}

std::vector<double> XAxisRenderer::labelPositions() const {
  const XAxis& axis = xAxis();
  const std::vector<double>& values = axis.centerAxisLabels ? axis.centeredEntries : axis.entries;
  const AffineTransform matrix = transformer().valueToPixelMatrix();
  std::vector<double> positions;
  positions.reserve(values.size());
  for (const double value : values) positions.push_back(matrix.apply(Point{value, 0}).x);
  return positions;
}

double XAxisRenderer::avoidingFirstLastClipping(std::size_t index, std::size_t count, double x,
                                                double width) const {
  const ViewPortHandler& viewPort = viewPortHandler();
  if (index + 1 == count && count > 1) {
    // Labels are centred on x, so moving by half the width puts the label's end at the old x. With
    // chartWidth 320, offsetRight 10, x 310 and width 40, both 40 > 20 and 350 > 320 hold, and the
    // label moves to 290 and ends at 310.
    if (width > viewPort.offsetRight() * 2 && x + width > viewPort.chartWidth()) {
      return x - width / 2;
    }
  } else if (index == 0) {
    // The first label moves without such a test, and a lone label counts as the first.
    return x + width / 2;
  }
  return x;
}

double XAxisRenderer::maximumLabelWidth() const {
  const XAxis& axis = xAxis();
  // The percent field is used as a factor: 0.5 at a horizontal scale of 60 gives 30.
  return axis.wordWrapEnabled ? axis.wordWrapWidthPercent * transformer().horizontalScale() : 0;
}

}  // namespace platform::charts
