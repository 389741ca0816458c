/*
 * Turns a touch into the entry it picks by keeping one running best across the data sets. Each
 * set's own transformer takes the touch into data units for the search and the candidates back
 * into points, so sets on different axes compare in one unit.
 */
#include "platform/charts/view/chart_highlighter.hpp"

#include <cmath>
#include <limits>

namespace platform::charts {

std::optional<Highlight> highlightForTouch(const LineChartData& data, const ChartAxes& axes,
                                           Point point) {
  std::optional<Highlight> best;
  double bestDx = std::numeric_limits<double>::infinity();
  double bestDy = std::numeric_limits<double>::infinity();
  for (std::size_t setIndex = 0; setIndex < data.dataSetCount(); ++setIndex) {
    const LineChartDataSet& set = *data.dataSet(setIndex);
    if (!set.highlightEnabled) continue;
    const Transformer& transformer = axes.transformer(set.axisDependency);
    const double x = transformer.valueForTouchPoint(point).x;
    const auto [first, last] = set.entriesNearestX(x);
    for (std::size_t i = first; i < last; ++i) {
      const ChartDataEntry& entry = set.entries()[i];
      const Point pixel = transformer.pixelForValues(entry.x, entry.y);
      const double dx = std::abs(pixel.x - point.x);
      double dy = std::abs(pixel.y - point.y);
      // A NaN kept in `bestDy` would fail every later `dy < bestDy`, so no finite entry at the
      // same dx could replace it.
      if (!std::isfinite(dy)) dy = std::numeric_limits<double>::infinity();
      const bool nearer = !best || dx < bestDx || (dx == bestDx && dy < bestDy);
      if (!nearer) continue;
      bestDx = dx;
      bestDy = dy;
      best = Highlight{entry.x, entry.y, pixel.x, pixel.y, setIndex, i, set.axisDependency};
    }
  }
  return best;
}

}  // namespace platform::charts
