#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/charts/view/highlight.hpp"
#include "platform/charts/view/line_chart_data_set.hpp"

namespace platform::charts {

/// The data of a line chart: one or more data sets.
class LineChartData {
 public:
  explicit LineChartData(std::vector<std::shared_ptr<LineChartDataSet>> dataSets = {});

  const std::vector<std::shared_ptr<LineChartDataSet>>& dataSets() const { return dataSets_; }
  std::size_t dataSetCount() const { return dataSets_.size(); }
  /// The data set at `index`; null outside the list.
  std::shared_ptr<LineChartDataSet> dataSet(std::size_t index) const;
  /// The entries of all data sets together.
  std::size_t entryCount() const;
  /// The entry a highlight points at; null when its set or entry is not there (any more).
  const ChartDataEntry* entryForHighlight(const Highlight& highlight) const;

  /// The extremes over the data sets' finite values; NaN when there are none. The value
  /// extremes of an axis that no data set uses are those of the other axis, so both value
  /// axes show the same range.
  double xMin() const;
  double xMax() const;
  double yMin(AxisDependency axis) const;
  double yMax(AxisDependency axis) const;

 private:
  std::vector<std::shared_ptr<LineChartDataSet>> dataSets_;
};

}  // namespace platform::charts
