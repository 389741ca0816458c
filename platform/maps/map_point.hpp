#pragma once

#include "platform/location/location.hpp"

namespace platform {

/// A point of the flat world map: spherical Mercator, a world kMapWorldSize map points wide
/// and as many high, x growing eastwards from the antimeridian, y growing southwards from
/// the northern Mercator limit. Stored trip bounds live in this space, so its scale must
/// stay what other devices' stores use.
struct MapPoint {
  double x = 0;  // map points, 0 at longitude -180
  double y = 0;  // map points, 0 at latitude +kMercatorLatitudeLimit

  bool operator==(const MapPoint&) const = default;
};

/// Width (and height) of the world in map points: 2^28.
inline constexpr double kMapWorldSize = 268435456.0;

/// The latitude at which the square Mercator world ends, degrees: atan(sinh(pi)).
inline constexpr double kMercatorLatitudeLimit = 85.05112877980659;

/// Projects a coordinate; latitudes beyond the Mercator limit are clamped to it. Longitudes
/// are not wrapped, so a longitude outside [-180, 180] lands outside [0, kMapWorldSize).
MapPoint mapPointForCoordinate(Coordinate2D coordinate);

/// The coordinate of a map point (inverse of mapPointForCoordinate within the limit).
Coordinate2D coordinateForMapPoint(MapPoint point);

/// Metres between two map points, measured on the WGS84 ellipsoid between the coordinates
/// they stand for. Steps up to kLocalDistanceLimit use a local ellipsoidal formula that
/// agrees with the geodesic to within 4e-8 of the distance (a few tens of ns); longer ones
/// solve the geodesic (about a microsecond).
double metersBetweenMapPoints(MapPoint a, MapPoint b);

/// Longest step (metres, first-order estimate) measured with the local formula.
inline constexpr double kLocalDistanceLimit = 1000.0;

}  // namespace platform
