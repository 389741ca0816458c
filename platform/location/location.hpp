#pragma once

#include "platform/foundation/date.hpp"

namespace platform {

/// A position on the WGS84 ellipsoid. Every value is a real position, (0, 0) included:
/// "no position" is expressed with std::optional by whoever needs it.
struct Coordinate2D {
  double latitude = 0;   // degrees, north positive
  double longitude = 0;  // degrees, east positive

  bool operator==(const Coordinate2D&) const = default;
};

/// One fix as a location source reports it. Fields whose value can be undefined keep the
/// source's own marker (a negative value, or NaN for the speed); read them through the
/// named accessors rather than testing the markers by hand.
struct Location {
  Date timestamp;                  // time of the fix
  Coordinate2D coordinate;         // degrees
  double altitude = 0;             // metres above mean sea level
  double horizontalAccuracy = -1;  // metres; negative when the coordinate is invalid
  double verticalAccuracy = -1;    // metres; negative when the altitude is invalid
  double speed = -1;               // m/s; negative or NaN when undefined
  double course = -1;              // degrees clockwise from true north; negative when invalid

  bool hasValidCoordinate() const { return horizontalAccuracy >= 0; }
  bool hasValidAltitude() const { return verticalAccuracy >= 0; }
  // NaN fails the comparison, so an undefined speed is never valid.
  bool hasValidSpeed() const { return speed >= 0; }
  bool hasValidCourse() const { return course >= 0; }
};

}  // namespace platform
