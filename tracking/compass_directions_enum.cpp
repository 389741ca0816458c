/*
 * Turns a heading into a compass sector by testing north first, because that sector wraps around
 * 0, and then scanning a table of the other seven.
 */
#include "tracking/compass_directions_enum.hpp"

namespace trellium {

CompassDirectionsEnum compassDirection(double degrees) {
  struct Sector {
    double above;   // exclusive lower bound, degrees
    double atMost;  // inclusive upper bound, degrees
    CompassDirectionsEnum direction;
  };
  static constexpr Sector kSectors[] = {
      {23, 68, CompassDirectionsEnum::NE},   {69, 113, CompassDirectionsEnum::E},
      {114, 158, CompassDirectionsEnum::SE}, {159, 203, CompassDirectionsEnum::S},
      {204, 248, CompassDirectionsEnum::SW}, {249, 293, CompassDirectionsEnum::W},
      {294, 338, CompassDirectionsEnum::NW},
  };
  if (degrees <= 22 || degrees >= 339) return CompassDirectionsEnum::N;
  for (const Sector& sector : kSectors) {
    // With an exclusive lower and an inclusive upper bound, 68 is NE, 69 matches no row and 69.5
    // is E.
    if (sector.above < degrees && degrees <= sector.atMost) return sector.direction;
  }
  return CompassDirectionsEnum::unknown;
}

}  // namespace trellium
