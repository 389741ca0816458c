/*
 * Turns degree differences into radians and scales the haversine angle by the Earth's mean radius,
 * in metres.
 */
#include "platform/location/spherical_distance.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform {

double sphericalDistance(Coordinate2D a, Coordinate2D b) {
  constexpr double kRadiansPerDegree = std::numbers::pi / 180;
  const double dLat = (b.latitude - a.latitude) * kRadiansPerDegree;
  const double dLon = (b.longitude - a.longitude) * kRadiansPerDegree;
  const double h =
      std::sin(dLat / 2) * std::sin(dLat / 2) + std::cos(a.latitude * kRadiansPerDegree) *
                                                    std::cos(b.latitude * kRadiansPerDegree) *
                                                    std::sin(dLon / 2) * std::sin(dLon / 2);
  // Rounding can lift h just above 1 for nearly opposite points, where asin would give NaN; the
  // clamp caps the angle at pi.
  return 2 * kEarthMeanRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

}  // namespace platform
