#pragma once

#include <cstddef>

#include "platform/charts/view/y_axis.hpp"

namespace platform::charts {

/// A picked entry: where it is in the data and where it was drawn.
struct Highlight {
  double x = 0;    // data units
  double y = 0;    // data units
  double xPx = 0;  // chart points
  double yPx = 0;  // chart points
  std::size_t dataSetIndex = 0;
  std::size_t entryIndex = 0;  // in its data set
  AxisDependency axis = AxisDependency::left;

  bool operator==(const Highlight&) const = default;
};

}  // namespace platform::charts
