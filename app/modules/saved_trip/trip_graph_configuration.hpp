#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/charts/data/chart_data_entry.hpp"
#include "platform/charts/view/axis_value_formatter.hpp"

namespace korvane {

/// Everything a trip graph shows: its line, the value axes' caption, texts and lowest value,
/// and the time axis's length and division.
struct TripGraphConfiguration {
  std::vector<platform::charts::ChartDataEntry> entries;  // each carries its LocationPoint
  std::string unit;
  /// A SpeedFormatter or an AltitudeFormatter.
  std::shared_ptr<const platform::charts::AxisValueFormatter> valueFormatter;
  double axisMinimum = 0;   // display units
  double duration = 0;      // seconds: the trip's all time
  double labelDivisor = 5;  // intervals of the time axis
};

}  // namespace korvane
