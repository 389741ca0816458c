/*
 * Places a gradient's colours along its axis, spacing them evenly unless each has a location:
 * three land at 0, 0.5 and 1.
 */
#include "platform/graphics/gradient.hpp"

namespace platform {

std::vector<double> GradientStops::resolvedLocations() const {
  if (locations.size() == colors.size()) return locations;
  std::vector<double> even(colors.size(), 0.0);
  // Starting at 1 avoids dividing by zero for a single colour.
  for (std::size_t i = 1; i < colors.size(); ++i) {
    even[i] = static_cast<double>(i) / static_cast<double>(colors.size() - 1);
  }
  return even;
}

}  // namespace platform
