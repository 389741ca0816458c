/*
 * Draws the axes of the trip graphs with a unit caption next to the tick labels. For the time
 * axis, computeAxisValues() fills the axis's entries, drawLabels() places a text for each one that
 * fits, and renderAxisLabels() adds the caption after the base class has done its part. The value
 * axes keep the base class's entries and replace only the label drawing. Both renderers take their
 * unit at construction and cannot change it, so a new unit needs a new renderer.
 */
#include "app/modules/saved_trip/axis_with_unit_renderers.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/charts/view/chart_context.hpp"

namespace korvane {

using platform::Point;
using platform::charts::ChartContext;
using platform::charts::XAxisLabelPosition;

namespace {

// Ticks beyond this many are not worth drawing (and a tiny granularity must not run away).
constexpr std::size_t kMostTicks = 1000;
// Where the value axis's caption (its unit) stands below the top of the chart, points.
constexpr double kCaptionTop = 4;

}  // namespace

XAxisWithUnitRenderer::XAxisWithUnitRenderer(
    std::shared_ptr<const platform::charts::ViewPortHandler> viewPortHandler,
    std::shared_ptr<platform::charts::XAxis> axis,
    std::shared_ptr<const platform::charts::Transformer> transformer, std::string unit)
    : XAxisRenderer(std::move(viewPortHandler), std::move(axis), std::move(transformer)),
      unit_(std::move(unit)) {}

// Replaces the axis's entries with min, min + step, min + 2 * step and so on, up to and including
// max. A range of 0 to 250 with a step of 60 gives 0, 60, 120, 180 and 240. The lists are emptied
// before the checks, so a range that is not finite leaves no ticks from an earlier call.
void XAxisWithUnitRenderer::computeAxisValues(double min, double max) {
  auto& axis = xAxis();
  const double step = axis.granularity;
  axis.entries.clear();
  axis.centeredEntries.clear();
  axis.decimals = 0;
  if (!std::isfinite(min) || !std::isfinite(max)) return;
  // Written as a negated comparison so that a NaN step lands here too. Without a usable step the
  // axis gets a single tick at its minimum.
  if (!(step > 0) || !std::isfinite(step)) {
    axis.entries.push_back(min);
    return;
  }
  for (std::size_t i = 0; i < kMostTicks; ++i) {
    // Multiplying from the minimum, rather than adding the step again and again, keeps rounding
    // errors from building up along the axis.
    const double tick = min + static_cast<double>(i) * step;
    if (tick > max) break;
    axis.entries.push_back(tick);
  }
}

void XAxisWithUnitRenderer::renderAxisLine(ChartContext& context) {
  const auto& axis = xAxis();
  if (!axis.enabled || !axis.drawAxisLine) return;
  const auto& viewPort = viewPortHandler();
  platform::Path path;
  const XAxisLabelPosition position = axis.labelPosition;
  if (position == XAxisLabelPosition::top || position == XAxisLabelPosition::topInside ||
      position == XAxisLabelPosition::bothSided) {
    path.moveTo(Point{viewPort.contentLeft(), viewPort.contentTop()});
    path.lineTo(Point{viewPort.contentRight(), viewPort.contentTop()});
  }
  // The bottom line reaches past the content by the offsets on both sides, under the value labels.
  // With content from 37 to 353 and offsets of 37, it runs from 0 to 390, while the top line stays
  // within 37 to 353.
  if (position == XAxisLabelPosition::bottom || position == XAxisLabelPosition::bottomInside ||
      position == XAxisLabelPosition::bothSided) {
    path.moveTo(Point{viewPort.contentLeft() - viewPort.offsetLeft(), viewPort.contentBottom()});
    path.lineTo(Point{viewPort.contentRight() + viewPort.offsetRight(), viewPort.contentBottom()});
  }
  context.graphics().stroke(path, axis.axisLineColor, axisLineStyle());
}

void XAxisWithUnitRenderer::drawLabels(ChartContext& context, double y, Point anchor) {
  const auto& axis = xAxis();
  const platform::TextAttributes attributes = platform::charts::chartTextAttributes(
      axis.labelFont, axis.labelTextColor, platform::TextAlignment::center);
  const double maxWidth = maximumLabelWidth();
  // The caption starts a quarter of its width left of the content's right edge, and labels stop 15
  // points before that. With a right edge of 353 and a caption 40 wide, the caption starts at 343
  // and the limit is 328.
  const double rightLimit = viewPortHandler().contentRight() -
                            platform::charts::chartTextSize(unit_, attributes).width / 4 - 15;
  const std::vector<double>& values = axis.centerAxisLabels ? axis.centeredEntries : axis.entries;
  const std::vector<double> positions = labelPositions();
  for (std::size_t i = 0; i < positions.size(); ++i) {
    double x = positions[i];
    // The formatter cuts off seconds, so the added second lets a tick that rounding left just
    // short of a minute read as that minute: 119.9999 becomes 120.9999 and shows minute 2, not
    // minute 1.
    const std::string text = axis.valueFormatter().stringForValue(values[i] + 1, axis);
    const double width = platform::charts::chartTextSize(text, attributes).width;
    // Labels are placed by their centre: a tick at 100 with a text 30 wide gives 119, so the text
    // covers 104 to 134.
    if (!axis.centerAxisLabels) x += width / 2 + 4;
    if (!viewPortHandler().isInBoundsX(x) || !(x + maxWidth < rightLimit)) continue;
    if (axis.avoidFirstLastClipping) x = avoidingFirstLastClipping(i, positions.size(), x, width);
    drawLabel(context, text, Point{x, y}, attributes, anchor, axis.labelRotationAngle, maxWidth);
  }
}

void XAxisWithUnitRenderer::renderAxisLabels(ChartContext& context) {
  XAxisRenderer::renderAxisLabels(context);
  const auto& axis = xAxis();
  if (!axis.enabled || !axis.drawLabels) return;
  const auto& viewPort = viewPortHandler();
  const platform::TextAttributes attributes = labelAttributes();
  const platform::Size size = platform::charts::chartTextSize(unit_, attributes);
  // Centred in the space below the content, then raised by the axis's offset: a bottom of 200, an
  // offset of 20, a text 12 high and a yOffset of 2 give a top of 202.
  const Point topLeft{
      viewPort.contentRight() - size.width / 4,
      viewPort.contentBottom() + viewPort.offsetBottom() / 2 - size.height / 2 - axis.yOffset};
  context.drawText(unit_, topLeft, platform::TextAlignment::left, attributes);
}

YAxisWithUnitRenderer::YAxisWithUnitRenderer(
    std::shared_ptr<const platform::charts::ViewPortHandler> viewPortHandler,
    std::shared_ptr<platform::charts::YAxis> axis,
    std::shared_ptr<const platform::charts::Transformer> transformer, std::string unit)
    : YAxisRenderer(std::move(viewPortHandler), std::move(axis), std::move(transformer)),
      unit_(std::move(unit)) {}

void YAxisWithUnitRenderer::drawYLabels(ChartContext& context, double fixedX,
                                        std::span<const Point> positions, double offset,
                                        platform::TextAlignment alignment) {
  const auto& axis = yAxis();
  const platform::TextAttributes attributes = labelAttributes();
  const double textHeight = platform::charts::chartTextSize(unit_, attributes).height;
  const double x = fixedX + axis.labelXOffset;
  const std::size_t count = std::min(axis.entries.size(), positions.size());
  const std::size_t from = axis.drawBottomYLabelEntry ? 0 : 1;
  // The test for zero keeps the unsigned count - 1 from wrapping round when there are no labels.
  const std::size_t to = axis.drawTopYLabelEntry || count == 0 ? count : count - 1;
  // Labels go up from the lowest value; each must clear the one drawn below it and the caption
  // at the top (whose bottom is its top offset and one text height down, not one height alone).
  double lowestTop = std::numeric_limits<double>::infinity();
  for (std::size_t i = from; i < to; ++i) {
    const double y = positions[i].y + offset;
    // With a text height of 14, a label above y = 18 would touch the caption and is skipped. After
    // one drawn at 100, the next at 90 is skipped because it would end at 104, while one at 86
    // ends at 100 and is drawn. A skipped label leaves lowestTop as it was.
    if (y < kCaptionTop + textHeight || y + textHeight > lowestTop) continue;
    context.drawText(axis.formattedLabel(i), Point{x, y}, alignment, attributes);
    lowestTop = y;
  }
  context.drawText(unit_, Point{x, kCaptionTop}, alignment, attributes);
}

}  // namespace korvane
