#pragma once

#include "platform/location/location.hpp"
#include "platform/maps/map_rect.hpp"

namespace platform {

/// The extent of a region in degrees.
struct CoordinateSpan {
  double latitudeDelta = 0;   // degrees, north-south
  double longitudeDelta = 0;  // degrees, east-west

  bool operator==(const CoordinateSpan&) const = default;
};

/// A centre and the span around it: what a map is asked to show.
struct CoordinateRegion {
  Coordinate2D center;  // degrees
  CoordinateSpan span;  // degrees

  /// Every number finite (a region built from the bounds of no points is not).
  bool isFinite() const;
  bool operator==(const CoordinateRegion&) const = default;
};

/// The region of a map rect: the centre is the coordinate of the rect's midpoint, the latitude
/// span the latitude of the top edge minus that of the bottom edge, the longitude span the width
/// as a share of 360 degrees.
CoordinateRegion regionForMapRect(const MapRect& rect);

/// The inverse of regionForMapRect: a rect centred on the centre's map point, as wide as the
/// longitude span and as high as it takes for its edges to be the latitude span apart (at most
/// the height of the world). Spans below zero count as zero.
MapRect mapRectForRegion(const CoordinateRegion& region);

/// A region around `center` that is `latitudeMeters` from north to south and `longitudeMeters`
/// from west to east, measured on the ellipsoid with metersBetweenMapPoints.
CoordinateRegion regionWithDistance(Coordinate2D center, double latitudeMeters,
                                    double longitudeMeters);

}  // namespace platform
