#pragma once

// Distances on a sphere of the Earth's mean radius: cheap where a few tenths of a percent do not
// matter, or where they are bounded (the WGS84 geodesic lies within 0.995 to 1.005 times it).

#include "platform/location/location.hpp"

namespace platform {

inline constexpr double kEarthMeanRadius = 6371008.8;  // metres

/// Metres along the sphere of the Earth's mean radius between two coordinates (haversine).
double sphericalDistance(Coordinate2D a, Coordinate2D b);

}  // namespace platform
