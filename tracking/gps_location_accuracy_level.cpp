/*
 * Grades an accuracy in metres against ascending upper limits, and turns raw integers back into
 * levels after a range check.
 */
#include "tracking/gps_location_accuracy_level.hpp"

namespace trellium {

GPSLocationAccuracyLevel gpsLocationAccuracyLevel(std::optional<double> accuracy) {
  using Level = GPSLocationAccuracyLevel;
  if (!accuracy) return Level::levelNoSignal;
  const double meters = *accuracy;
  // NaN fails every comparison and falls through to no signal.
  if (meters <= 5) return Level::levelFive;
  // Each test relies on the smaller limits having failed, so 15 gives four and 15.1 falls to
  // three.
  if (meters <= 15) return Level::levelFour;
  if (meters <= 25) return Level::levelThree;
  if (meters <= 35) return Level::levelTwo;
  if (meters <= 65) return Level::levelOne;
  return Level::levelNoSignal;
}

std::optional<GPSLocationAccuracyLevel> gpsLocationAccuracyLevelFromRawValue(int rawValue) {
  // The cast below would accept other integers too, so this range must match the enumerators.
  if (rawValue < 0 || rawValue > 5) return std::nullopt;
  return static_cast<GPSLocationAccuracyLevel>(rawValue);
}

}  // namespace trellium
