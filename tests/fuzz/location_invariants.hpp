/*
 * Walks a reader's locations in order and aborts through check() at the first broken rule, so an
 * empty list passes.
 */
#pragma once

// The invariants every location a track reader hands out must keep, whatever the file held.

#include <cmath>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/location/replay_track.hpp"
#include "tests/fuzz/fuzz_check.hpp"

namespace korvane::fuzz {

inline void checkLocations(const std::vector<platform::Location>& locations) {
  for (const platform::Location& location : locations) {
    check(std::isfinite(location.timestamp.sinceReferenceDate), "a time is finite");
    // A NaN fails this comparison and the longitude one, so neither needs its own finiteness
    // check.
    check(std::fabs(location.coordinate.latitude) <= 90, "latitude within -90..90");
    check(std::fabs(location.coordinate.longitude) <= 180, "longitude within -180..180");
    check(std::isfinite(location.altitude), "altitude is finite");
    // The plausible range binds only an altitude marked valid; an invalid one need only be finite.
    check(!location.hasValidAltitude() || (location.altitude >= platform::kMinPlausibleAltitude &&
                                           location.altitude <= platform::kMaxPlausibleAltitude),
          "a valid altitude is plausible");
    check(std::isfinite(location.horizontalAccuracy) && location.hasValidCoordinate(),
          "every fix has a finite horizontal accuracy");
    check(std::isfinite(location.verticalAccuracy), "vertical accuracy is finite");
    check(!std::isnan(location.speed), "speed is never NaN");
    // There is no lower bound, so a negative speed passes.
    check(location.speed <= platform::kMaxPlausibleSpeed, "speed is plausible");
    // 359.9 passes and 360 fails; a negative course such as -1 passes as invalid.
    check(!std::isnan(location.course) && location.course < 360, "course is below 360 or invalid");
  }
}

}  // namespace korvane::fuzz
