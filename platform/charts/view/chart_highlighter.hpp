#pragma once

#include <optional>

#include "platform/charts/view/chart_axes.hpp"
#include "platform/charts/view/highlight.hpp"
#include "platform/charts/view/line_chart_data.hpp"

namespace platform::charts {

/// The entry a touch at `point` (chart points) picks: in each data set that can be
/// highlighted, the entries of the x value nearest to the touch's x (binary search; x values
/// may repeat); of all those, the one nearest to the touch horizontally in points, then
/// vertically in points (an entry whose y is not finite counts as infinitely far vertically);
/// the first one on a tie. There is no distance limit. Nothing without entries.
std::optional<Highlight> highlightForTouch(const LineChartData& data, const ChartAxes& axes,
                                           Point point);

}  // namespace platform::charts
