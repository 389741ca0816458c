/*
 * Gives a line's entries their circle colours and value texts.
 */
#include "platform/charts/view/line_chart_data_set.hpp"

#include <cmath>
#include <cstdio>

namespace platform::charts {

Color LineChartDataSet::circleColor(std::size_t index) const {
  if (circleColors.empty()) return Color::clear();
  // With 3 colours, entry 4 takes colour 1; the empty check also keeps the modulo from dividing by
  // zero.
  return circleColors[index % circleColors.size()];
}

std::string LineChartDataSet::valueText(const ChartDataEntry& entry) const {
  if (valueFormatter) return valueFormatter(entry);
  if (!std::isfinite(entry.y)) return "-";
  char text[64];
  std::snprintf(text, sizeof text, "%.1f", entry.y);
  return text;
}

}  // namespace platform::charts
