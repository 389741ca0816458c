/*
 * Replaces three inherited settings after AxisBase is constructed, leaving labels 4 from the
 * content's edge.
 */
#include "platform/charts/view/x_axis.hpp"

namespace platform::charts {

XAxis::XAxis() {
  spaceMin = 0;
  spaceMax = 0;
  yOffset = 4;
}

}  // namespace platform::charts
