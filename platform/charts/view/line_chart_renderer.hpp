#pragma once

// LineChartRenderer: draws the data sets of a line chart: the fill down to the baseline, the
// line, the circles on the entries, the value texts and the highlight lines.
// Only the entries in view (plus one on each side, so lines run to the content's edges) are
// drawn; an entry whose position is not finite is left out and the line joins its neighbours.

#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "platform/charts/view/chart_axes.hpp"
#include "platform/charts/view/chart_context.hpp"
#include "platform/charts/view/highlight.hpp"
#include "platform/charts/view/line_chart_data.hpp"
#include "platform/charts/view/view_port_handler.hpp"

namespace platform::charts {

class LineChartRenderer {
 public:
  explicit LineChartRenderer(std::shared_ptr<const ViewPortHandler> viewPortHandler);

  /// The fill (when on: down to the set's value-axis minimum) and the line of every set.
  void drawData(ChartContext& context, const LineChartData& data, const ChartAxes& axes) const;
  /// The circles on the entries; a circle whose colour has alpha 0 is skipped.
  void drawExtras(ChartContext& context, const LineChartData& data, const ChartAxes& axes) const;
  /// The value texts above the entries, when no more than `maxVisibleCount` entries are in view.
  void drawValues(ChartContext& context, const LineChartData& data, const ChartAxes& axes,
                  std::size_t maxVisibleCount) const;
  /// The highlight lines through the highlighted entries, across the content.
  void drawHighlighted(ChartContext& context, const LineChartData& data, const ChartAxes& axes,
                       std::span<const Highlight> highlights) const;

 private:
  /// The index range [first, last) of the set's entries to draw.
  std::pair<std::size_t, std::size_t> visibleRange(const LineChartDataSet& set,
                                                   const Transformer& transformer) const;
  /// The chart points of the entries in range whose positions are finite, with their indices.
  struct Points {
    std::vector<Point> points;
    std::vector<std::size_t> indices;
  };
  Points pointsInView(const LineChartDataSet& set, const Transformer& transformer) const;
  void drawFill(ChartContext& context, const LineChartDataSet& set, const Points& inView,
                double baseline) const;

  std::shared_ptr<const ViewPortHandler> viewPort_;
};

}  // namespace platform::charts
