#pragma once

#include "platform/maps/map_point.hpp"
#include "tracking/location_point.hpp"

namespace trellium {

/// Distances and bearings between track points; the route takes one so that tests can
/// count or script the distances its statistics add up.
class ILocationPointCalculator {
 public:
  virtual ~ILocationPointCalculator() = default;

  /// Metres from `previous` to `current`, its predecessor in the track.
  virtual double distance(const LocationPoint& current, const LocationPoint& previous) const = 0;

  /// The same distance for a caller that has already projected both points (the statistics
  /// project every point for their bounds); by default the map points are ignored.
  virtual double distanceWithMapPoints(const LocationPoint& current,
                                       platform::MapPoint currentMapPoint,
                                       const LocationPoint& previous,
                                       platform::MapPoint previousMapPoint) const {
    return distance(current, previous);
  }

  /// Initial bearing from `from` towards `to`, degrees in [0, 360).
  virtual double bearing(const LocationPoint& from, const LocationPoint& to) const = 0;
};

/// The calculator of every route: distances on the WGS84 ellipsoid between the map points of
/// the two coordinates, bearings on the sphere. Stateless.
class LocationPointCalculator final : public ILocationPointCalculator {
 public:
  /// 0 when `previous` is a pause point (no distance is travelled across a pause).
  double distance(const LocationPoint& current, const LocationPoint& previous) const override;
  double distanceWithMapPoints(const LocationPoint& current, platform::MapPoint currentMapPoint,
                               const LocationPoint& previous,
                               platform::MapPoint previousMapPoint) const override;

  /// 0 for two identical points.
  double bearing(const LocationPoint& from, const LocationPoint& to) const override;
};

}  // namespace trellium
