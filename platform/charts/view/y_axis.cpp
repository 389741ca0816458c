/*
 * Works out the room a y axis takes beside the content.
 */
#include "platform/charts/view/y_axis.hpp"

#include <algorithm>

#include "platform/charts/view/chart_context.hpp"

namespace platform::charts {

double YAxis::requiredWidth() const {
  if (!needsOffset()) return 0;
  const double width =
      chartTextSize(longestLabel(), chartTextAttributes(labelFont, labelTextColor)).width +
      2 * xOffset;
  const double upper = maxWidth > 0 ? maxWidth : width;
  // minWidth wins when the bounds cross: minWidth 50, maxWidth 30 and a width of 40 give 50.
  return std::max(minWidth, std::min(width, upper));
}

}  // namespace platform::charts
