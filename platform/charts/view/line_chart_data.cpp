/*
 * Holds a chart's data sets and answers questions across them. Lookups by index or highlight give
 * null when out of range, and the x and y extremes share one scan that takes a set filter and a
 * getter. NaN means "no value" throughout that scan, which lets the y extremes detect an axis
 * without values.
 */
#include "platform/charts/view/line_chart_data.hpp"

#include <cmath>
#include <functional>
#include <limits>

namespace platform::charts {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum class ChartExtreme { smallest, largest };

// The smallest (or the greatest) of the non-NaN values `value` gives for the sets that `use`
// accepts.
double extreme(const std::vector<std::shared_ptr<LineChartDataSet>>& sets, ChartExtreme which,
               const std::function<bool(const LineChartDataSet&)>& use,
               double (ChartDataSet::*value)() const) {
  double result = kNaN;
  for (const auto& set : sets) {
    if (!use(*set)) continue;
    const double v = ((*set).*value)();
    if (std::isnan(v)) continue;
    // The first usable value replaces the NaN here; without that test it would stay, since
    // comparing with NaN is false.
    if (std::isnan(result) || (which == ChartExtreme::largest ? v > result : v < result))
      result = v;
  }
  return result;
}

bool anySet(const LineChartDataSet&) {
  return true;
}

}  // namespace

LineChartData::LineChartData(std::vector<std::shared_ptr<LineChartDataSet>> dataSets)
    : dataSets_(std::move(dataSets)) {
  // The loops over `dataSets_` dereference without a check, so nulls must go. Indices count the
  // remaining sets: given {A, null, B}, B is at 1.
  std::erase(dataSets_, nullptr);
}

std::shared_ptr<LineChartDataSet> LineChartData::dataSet(std::size_t index) const {
  return index < dataSets_.size() ? dataSets_[index] : nullptr;
}

std::size_t LineChartData::entryCount() const {
  std::size_t count = 0;
  for (const auto& set : dataSets_) count += set->entryCount();
  return count;
}

const ChartDataEntry* LineChartData::entryForHighlight(const Highlight& highlight) const {
  const auto set = dataSet(highlight.dataSetIndex);
  // The entry belongs to the set, so the caller must not keep the pointer past the set's life or a
  // change to its entries.
  return set ? set->entryForIndex(highlight.entryIndex) : nullptr;
}

double LineChartData::xMin() const {
  return extreme(dataSets_, ChartExtreme::smallest, anySet, &ChartDataSet::xMin);
}

double LineChartData::xMax() const {
  return extreme(dataSets_, ChartExtreme::largest, anySet, &ChartDataSet::xMax);
}

double LineChartData::yMin(AxisDependency axis) const {
  const auto onAxis = [axis](const LineChartDataSet& s) { return s.axisDependency == axis; };
  const double value = extreme(dataSets_, ChartExtreme::smallest, onAxis, &ChartDataSet::yMin);
  // With sets only on the left axis and a minimum of 2, the right axis first gets NaN, then 2 from
  // the scan over all sets.
  return std::isnan(value) ? extreme(dataSets_, ChartExtreme::smallest, anySet, &ChartDataSet::yMin)
                           : value;
}

double LineChartData::yMax(AxisDependency axis) const {
  const auto onAxis = [axis](const LineChartDataSet& s) { return s.axisDependency == axis; };
  const double value = extreme(dataSets_, ChartExtreme::largest, onAxis, &ChartDataSet::yMax);
  return std::isnan(value) ? extreme(dataSets_, ChartExtreme::largest, anySet, &ChartDataSet::yMax)
                           : value;
}

}  // namespace platform::charts
