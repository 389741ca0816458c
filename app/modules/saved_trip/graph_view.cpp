/*
 * Sets up a line chart for one trip quantity over time. The constructor fixes the style and the
 * axes' constant settings; configure() then supplies the data, ranges, formatters and unit, and
 * may be called again with another configuration. Colours that depend on the appearance are kept
 * apart in applyColors(), which runs at construction, after new data is set and on every trait
 * change, so the axis labels and the line stay in step.
 */
#include "app/modules/saved_trip/graph_view.hpp"

#include <algorithm>

#include "app/kit/localization_key.hpp"
#include "app/kit/named_colors.hpp"
#include "app/modules/saved_trip/axis_with_unit_renderers.hpp"
#include "app/modules/saved_trip/graph_axis_formatters.hpp"

namespace korvane {

using platform::charts::AxisDependency;
using platform::charts::LineChartDataSet;

GraphView::GraphView(const platform::Rect& frame) : LineChartView(frame) {
  setBackgroundColor(platform::Color::black().withAlpha(0.35));
  setClipsToBounds(true);
  layer()->setCornerRadius(5);
  layer()->setBorderColor(kBorderAndGridColor);
  layer()->setBorderWidth(1);

  doubleTapToZoomEnabled = false;
  scaleYEnabled = false;
  chartDescription.enabled = false;
  highlightPerDragEnabled = false;
  noDataTextColor = traitCollection().resolve(color(NamedColor::kvLightGray));
  noDataText = localized(LocalizationKey::graphsNoData);
  clipValuesToContent = false;
  keepPositionOnRotation = true;
  drawBorders = true;
  borderColor = kBorderAndGridColor;
  borderLineWidth = 1;
  minOffset = 0;
  legend.setCustom({});

  auto& time = *xAxis();
  time.setAxisMinimum(0);
  time.labelPosition = platform::charts::XAxisLabelPosition::bottom;
  time.granularityEnabled = true;
  // A starting value only; configure() works out the step from the trip's duration and never goes
  // below this minimum.
  time.granularity = kMinimumTimeStep;
  time.axisLineColor = kBorderAndGridColor;
  time.gridColor = kBorderAndGridColor;
  time.axisLineWidth = 1;
  time.gridLineWidth = 1;
  time.drawGridLinesBehindData = false;
  time.yOffset = 2;
  // The offset is added to the labels' x position, so the opposite signs move the right axis's
  // labels left and the left axis's labels right, both by 5 points.
  setUpValueAxis(*rightAxis(), -5);
  setUpValueAxis(*leftAxis(), 5);
  applyColors();
}

// Gives both value axes the same settings apart from the label offset. The equal minimum and
// maximum width pin the label column at 37 points, so the plot does not shift with the length of
// the numbers. The headroom raises the top of the range: with a minimum of 0 and a highest value
// of 80, the axis reaches 100.
void GraphView::setUpValueAxis(platform::charts::YAxis& axis, double labelXOffset) {
  axis.drawGridLinesBehindData = false;
  axis.granularityEnabled = true;
  axis.granularity = 1;
  axis.axisLineColor = kBorderAndGridColor;
  axis.gridColor = kBorderAndGridColor;
  axis.axisLineWidth = 1;
  axis.gridLineWidth = 1;
  axis.yOffset = -5;
  axis.xOffset = 10;
  axis.labelXOffset = labelXOffset;
  axis.drawBottomYLabelEntry = true;
  axis.drawTopYLabelEntry = true;
  axis.minWidth = 37;
  axis.maxWidth = 37;
  // The top label row carries the unit: the highest value stays below it, off the border.
  axis.spaceMax = kValueHeadroom;
}

void GraphView::applyColors() {
  const platform::TraitCollection traits = traitCollection();
  const platform::Color labels = traits.resolve(color(NamedColor::kvDarkGray));
  xAxis()->labelTextColor = labels;
  leftAxis()->labelTextColor = labels;
  rightAxis()->labelTextColor = labels;
  // There is no data until configure() has run, so the constructor's call sets the label colours
  // only.
  if (!data()) return;
  const platform::Color line = traits.resolve(color(NamedColor::kvLightBlue));
  for (const auto& set : data()->dataSets()) {
    set->color = line;
    set->fillGradient = platform::charts::ChartGradientFill{{{line.withAlpha(0), line}, {}}, 90};
  }
}

void GraphView::traitCollectionDidChange(const platform::TraitCollection& previous) {
  LineChartView::traitCollectionDidChange(previous);
  applyColors();
  setNeedsDisplay();
}

// Builds a new data set and new renderers on each call. The time axis's maximum must be set before
// its step is derived, and the data must be in place before the colours are applied.
void GraphView::configure(const TripGraphConfiguration& configuration) {
  auto& time = *xAxis();
  time.setValueFormatter(std::make_shared<TimestampFormatter>());
  time.setAxisMaximum(configuration.duration);
  for (const auto& axis : {rightAxis(), leftAxis()}) {
    axis->setAxisMinimum(configuration.axisMinimum);
    axis->setValueFormatter(configuration.valueFormatter);
  }

  auto set = std::make_shared<LineChartDataSet>(configuration.entries);
  set->drawValuesEnabled = false;
  set->valueFont = platform::Font::fallback(12);
  set->mode = platform::charts::LineChartMode::linear;
  set->lineWidth = 2;
  set->drawFilledEnabled = true;
  set->fillAlpha = 1;
  set->drawCirclesEnabled = true;
  set->circleRadius = 6.5;
  // The circles are drawn but invisible. There is one clear colour for each entry, and still one
  // when there are no entries, so the colour list is never empty.
  set->circleColors.assign(std::max<std::size_t>(configuration.entries.size(), 1),
                           platform::Color::clear());
  set->drawCircleHoleEnabled = false;
  set->drawVerticalHighlightIndicator = false;
  set->drawHorizontalHighlightIndicator = false;
  set->axisDependency = AxisDependency::right;
  setData(std::make_shared<platform::charts::LineChartData>(
      std::vector<std::shared_ptr<LineChartDataSet>>{set}));
  // The new set carries no line or fill colour yet; applyColors() reaches it through data(), so
  // this has to follow setData().
  applyColors();

  setRightYAxisRenderer(std::make_shared<YAxisWithUnitRenderer>(
      viewPortHandler(), rightAxis(), transformer(AxisDependency::right), configuration.unit));
  setLeftYAxisRenderer(std::make_shared<YAxisWithUnitRenderer>(
      viewPortHandler(), leftAxis(), transformer(AxisDependency::left), configuration.unit));
  setXAxisRenderer(std::make_shared<XAxisWithUnitRenderer>(
      viewPortHandler(), xAxis(), transformer(AxisDependency::left),
      std::string(TimestampFormatter::timeFormat)));
  // An hour with a divisor of 6 gives a step of 600 seconds; five minutes would give 50 and is
  // raised to 60, so neighbouring ticks never share a minute.
  time.granularity = std::max(
      (time.axisMaximum() - time.axisMinimum()) / configuration.labelDivisor, kMinimumTimeStep);
  // Comes last so that the chart recalculates with the new data, renderers and step together.
  notifyDataSetChanged();
}

}  // namespace korvane
