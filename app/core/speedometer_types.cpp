/*
 * Looks up the dial's top value from the table of the unit family, indexed by the preset's raw
 * value: defaultCar is 3, so km gives 240 and miles 120.
 */
#include "app/core/speedometer_types.hpp"

#include <cstddef>

#include "platform/foundation/fatal_error.hpp"

namespace korvane {

int maxValue(SpeedometerScaleEnum scale, trellium::Units units) {
  const std::array<int, 9>& table = units == trellium::Units::si || units == trellium::Units::km
                                        ? kScaleMaximaKm
                                    : units == trellium::Units::miles ? kScaleMaximaMiles
                                                                      : kScaleMaximaKnots;
  const std::int64_t index = rawValue(scale);
  // A cast can put any number in the enumeration.
  if (index < 0 || index >= static_cast<std::int64_t>(table.size())) {
    platform::fatalError("Missed scale value");
  }
  return table[static_cast<std::size_t>(index)];
}

}  // namespace korvane
