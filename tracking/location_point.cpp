/*
 * Builds track points from explicit values or from a platform fix, the second way delegating to
 * the first, and prints their fields as text.
 */
#include "tracking/location_point.hpp"

#include <fmt/format.h>

namespace trellium {

LocationPoint::LocationPoint(PointType pointType, double timestamp, double verticalAccuracy,
                             double horizontalAccuracy, double speed, double altitude,
                             platform::Coordinate2D coordinate, double heading)
    : pointType_(pointType),
      timestamp_(timestamp),
      verticalAccuracy_(verticalAccuracy),
      horizontalAccuracy_(horizontalAccuracy),
      speed_(speed),
      altitude_(altitude),
      coordinate_(coordinate),
      heading_(heading) {}

// Accuracies are copied with their sign, so a negative one still marks an invalid reading. The
// speed is the one number replaced, by 0 when the fix has no valid one.
LocationPoint::LocationPoint(const platform::Location& location)
    : LocationPoint(PointType::stopping(), location.timestamp.sinceReferenceDate,
                    location.verticalAccuracy, location.horizontalAccuracy,
                    location.hasValidSpeed() ? location.speed : 0.0, location.altitude,
                    location.coordinate, location.course) {}

std::string LocationPoint::debugDescription() const {
  // Placeholders are filled by position, so a new field must be added at the same place in the
  // text and in the arguments.
  return fmt::format(
      "pointType: {}\ntimestamp: {}\nverticalAccuracy: {}\nhorizontalAccuracy: {}\nspeed: {}\n"
      "altitude: {}\ncoordinate lat: {} lng: {}\nheading: {}",
      pointType_.description(), timestamp_, verticalAccuracy_, horizontalAccuracy_, speed_,
      altitude_, coordinate_.latitude, coordinate_.longitude, heading_);
}

}  // namespace trellium
