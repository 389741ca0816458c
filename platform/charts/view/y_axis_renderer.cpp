/*
 * Settles the value range of a y axis, then draws its labels, grid lines and edge line from the
 * entries kept in the shared YAxis. computeAxis has to run before drawing so that the entries suit
 * the current zoom. Labels and grid lines both start from transformedPositions(), which returns
 * one point per entry in entry order, so drawYLabels can pair positions[i] with formattedLabel(i).
 */
#include "platform/charts/view/y_axis_renderer.hpp"

namespace platform::charts {

// The base is initialised first, so axis is copied into it and moved only into yAxis_, which would
// otherwise end up null.
YAxisRenderer::YAxisRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler,
                             std::shared_ptr<YAxis> axis,
                             std::shared_ptr<const Transformer> transformer)
    : AxisRenderer(std::move(viewPortHandler), axis, std::move(transformer)),
      yAxis_(std::move(axis)) {}

void YAxisRenderer::computeAxis(double min, double max) {
  const ViewPortHandler& viewPort = viewPortHandler();
  if (viewPort.contentHeight() > 10 && !viewPort.isFullyZoomedOutY()) {
    // Screen y grows downwards, so min is read at the content's bottom edge and max at its top
    // edge.
    min =
        transformer().valueForTouchPoint(Point{viewPort.contentLeft(), viewPort.contentBottom()}).y;
    max = transformer().valueForTouchPoint(Point{viewPort.contentLeft(), viewPort.contentTop()}).y;
  }
  computeAxisValues(min, max);
}

void YAxisRenderer::renderAxisLabels(ChartContext& context) {
  const YAxis& axis = yAxis();
  if (!axis.enabled || !axis.drawLabels) return;
  const ViewPortHandler& viewPort = viewPortHandler();
  const bool outside = axis.labelPosition == YAxisLabelPosition::outsideChart;
  const bool left = axis.axisDependency() == AxisDependency::left;
  double x = 0;
  TextAlignment alignment = TextAlignment::left;
  if (left) {
    x = outside ? viewPort.offsetLeft() - axis.xOffset : viewPort.offsetLeft() + axis.xOffset;
    alignment = outside ? TextAlignment::right : TextAlignment::left;
  } else {
    x = outside ? viewPort.contentRight() + axis.xOffset : viewPort.contentRight() - axis.xOffset;
    alignment = outside ? TextAlignment::left : TextAlignment::right;
  }
  const double lineHeight = axis.labelFont.lineHeight();
  // At a line height of 10 and a yOffset of 0 this is 4 + 0 - 10 = -6, so each label's point lies
  // 6 above its grid line.
  const double offset = lineHeight / 2.5 + axis.yOffset - lineHeight;
  const std::vector<Point> positions = transformedPositions();
  drawYLabels(context, x, positions, offset, alignment);
}

void YAxisRenderer::renderAxisLine(ChartContext& context) {
  const YAxis& axis = yAxis();
  if (!axis.enabled || !axis.drawAxisLine) return;
  const ViewPortHandler& viewPort = viewPortHandler();
  const double x = axis.axisDependency() == AxisDependency::left ? viewPort.contentLeft()
                                                                 : viewPort.contentRight();
  Path path;
  path.moveTo(Point{x, viewPort.contentTop()});
  path.lineTo(Point{x, viewPort.contentBottom()});
  context.graphics().stroke(path, axis.axisLineColor, axisLineStyle());
}

void YAxisRenderer::renderGridLines(ChartContext& context) {
  const YAxis& axis = yAxis();
  if (!axis.enabled || !axis.drawGridLines) return;
  const ViewPortHandler& viewPort = viewPortHandler();
  Path path;
  for (const Point& p : transformedPositions()) {
    // Lines exactly on the top or bottom edge are kept; if every entry is skipped, the path stays
    // empty and nothing is stroked.
    if (p.y < viewPort.contentTop() || p.y > viewPort.contentBottom()) continue;
    path.moveTo(Point{viewPort.contentLeft(), p.y});
    path.lineTo(Point{viewPort.contentRight(), p.y});
  }
  if (!path.isEmpty()) context.graphics().stroke(path, axis.gridColor, gridLineStyle());
}

void YAxisRenderer::drawYLabels(ChartContext& context, double fixedX,
                                std::span<const Point> positions, double offset,
                                TextAlignment alignment) {
  const YAxis& axis = yAxis();
  // Without this return, size() - 1 below could wrap round to a huge unsigned number. A single
  // entry with both flags off gives from 1 and to 0, so nothing is drawn.
  if (axis.entries.empty()) return;
  const TextAttributes attributes = labelAttributes();
  const std::size_t from = axis.drawBottomYLabelEntry ? 0 : 1;
  const std::size_t to = axis.drawTopYLabelEntry ? axis.entries.size() : axis.entries.size() - 1;
  // The second bound covers a positions list shorter than the entries.
  for (std::size_t i = from; i < to && i < positions.size(); ++i) {
    context.drawText(axis.formattedLabel(i),
                     Point{fixedX + axis.labelXOffset, positions[i].y + offset}, alignment,
                     attributes);
  }
}

std::vector<Point> YAxisRenderer::transformedPositions() const {
  std::vector<Point> positions;
  positions.reserve(yAxis().entries.size());
  for (const double value : yAxis().entries) positions.push_back(Point{0, value});
  // Converts the points in place: y holds axis values before this call and chart points after it.
  transformer().pointValuesToPixel(positions);
  return positions;
}

}  // namespace platform::charts
