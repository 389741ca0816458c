#pragma once

#include <optional>

namespace trellium {

/// How good a fix's accuracy is, from no signal (0) to the best (5). Raw values are fixed.
enum class GPSLocationAccuracyLevel : int {
  levelNoSignal = 0,
  levelOne = 1,
  levelTwo = 2,
  levelThree = 3,
  levelFour = 4,
  levelFive = 5,
};

/// The level of an accuracy in metres: up to 5 m (negative values included) is level five,
/// up to 15 four, up to 25 three, up to 35 two, up to 65 one; above 65 m, NaN or no value at
/// all is no signal.
GPSLocationAccuracyLevel gpsLocationAccuracyLevel(std::optional<double> accuracy);

/// The level of a raw value 0...5; nothing for any other integer.
std::optional<GPSLocationAccuracyLevel> gpsLocationAccuracyLevelFromRawValue(int rawValue);

/// A fix's horizontal and vertical levels.
struct GPSLocationAccuracyInfo {
  GPSLocationAccuracyLevel horizontalAccuracy = GPSLocationAccuracyLevel::levelNoSignal;
  GPSLocationAccuracyLevel verticalAccuracy = GPSLocationAccuracyLevel::levelNoSignal;

  bool operator==(const GPSLocationAccuracyInfo&) const = default;
};

}  // namespace trellium
