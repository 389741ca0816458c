/*
 * Fills in a missing speed and course from the geodesic between a location's neighbours. add()
 * holds one location back until its successor is known; finish() lets out the last one. At either
 * end of the track the location itself stands in for the absent neighbour.
 */
#include "platform/location/missing_motion_deriver.hpp"

#include <GeographicLib/Geodesic.hpp>

#include "platform/location/replay_track.hpp"

namespace platform {

MissingMotionDeriver::MissingMotionDeriver(Take take) : take_(std::move(take)) {}

void MissingMotionDeriver::add(const Location& location) {
  if (current_) {
    letOut(previous_ ? *previous_ : *current_, location);
    previous_ = current_;
  }
  current_ = location;
}

void MissingMotionDeriver::finish() {
  if (!current_) return;
  letOut(previous_ ? *previous_ : *current_, *current_);
  previous_.reset();
  current_.reset();
}

void MissingMotionDeriver::letOut(const Location& before, const Location& after) {
  Location location = *current_;
  const double seconds = after.timestamp.timeIntervalSince(before.timestamp);
  // A lone location is its own neighbour on both sides, so seconds is 0 and nothing is derived.
  if ((!location.hasValidSpeed() || !location.hasValidCourse()) && seconds > 0) {
    double meters = 0, azimuth1 = 0, azimuth2 = 0;
    GeographicLib::Geodesic::WGS84().Inverse(
        before.coordinate.latitude, before.coordinate.longitude, after.coordinate.latitude,
        after.coordinate.longitude, meters, azimuth1, azimuth2);
    if (!location.hasValidSpeed() && meters / seconds <= kMaxPlausibleSpeed) {
      location.speed = meters / seconds;
    }
    if (!location.hasValidCourse() && meters > 0) {
      // Azimuths run from -180 to 180: -90 becomes 270.
      location.course = azimuth1 < 0 ? azimuth1 + 360.0 : azimuth1;
      if (location.course >= 360.0) location.course -= 360.0;
    }
  }
  take_(location);
}

}  // namespace platform
