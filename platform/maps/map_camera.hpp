#pragma once

#include "platform/location/location.hpp"

namespace platform {

/// Where a map looks from: the centre and which way is up.
struct MapCamera {
  Coordinate2D centerCoordinate;  // degrees
  double heading = 0;             // degrees clockwise from north that point up the screen
  double pitch = 0;               // degrees from looking straight down

  /// A copy with another heading.
  MapCamera withHeading(double newHeading) const {
    MapCamera copy = *this;
    copy.heading = newHeading;
    return copy;
  }
  bool operator==(const MapCamera&) const = default;
};

}  // namespace platform
