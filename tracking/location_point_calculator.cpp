/*
 * Measures distances and bearings between two track points. The plain distance projects both
 * coordinates and hands over to the map point variant, so the pause rule holds for both kinds of
 * caller. Bearings use the coordinates alone.
 */
#include "tracking/location_point_calculator.hpp"

#include <cmath>

#include "tracking/angles.hpp"

namespace trellium {

double LocationPointCalculator::distance(const LocationPoint& current,
                                         const LocationPoint& previous) const {
  return distanceWithMapPoints(current, platform::mapPointForCoordinate(current.coordinate()),
                               previous, platform::mapPointForCoordinate(previous.coordinate()));
}

double LocationPointCalculator::distanceWithMapPoints(const LocationPoint& current,
                                                      platform::MapPoint currentMapPoint,
                                                      const LocationPoint& previous,
                                                      platform::MapPoint previousMapPoint) const {
  // Only the predecessor's type counts: the stretch leading up to a pause point is still measured,
  // the one after it is 0.
  if (previous.pointType().isPause()) return 0;
  return platform::metersBetweenMapPoints(currentMapPoint, previousMapPoint);
}

double LocationPointCalculator::bearing(const LocationPoint& from, const LocationPoint& to) const {
  const double latitude1 = degreesToRadians(from.coordinate().latitude);
  const double latitude2 = degreesToRadians(to.coordinate().latitude);
  // No wrapping is needed at the antimeridian: from 179 to -179 gives -358, whose sine and cosine
  // equal those of 2.
  const double deltaLongitude =
      degreesToRadians(to.coordinate().longitude - from.coordinate().longitude);
  const double theta =
      std::atan2(std::sin(deltaLongitude) * std::cos(latitude2),
                 std::cos(latitude1) * std::sin(latitude2) -
                     std::sin(latitude1) * std::cos(latitude2) * std::cos(deltaLongitude));
  // atan2 gives -180 to 180 degrees, so due west arrives as -90 and becomes 270 below.
  double degrees = radiansToDegrees(theta);
  if (degrees < 0) degrees += 360;
  // A tiny negative angle rounds to exactly 360 once wrapped; the range excludes 360.
  if (degrees >= 360) degrees -= 360;
  return degrees;
}

}  // namespace trellium
