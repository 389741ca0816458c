#pragma once

// The compass direction of a point's heading, as the live pages and the watch show it.

#include <string>

#include "app/kit/localization_key.hpp"
#include "tracking/location_point.hpp"

namespace korvane {

/// The key of the compass direction of a point's heading ("CompassDirections__N" ... and
/// "CompassDirections__N/A" when the heading gives no direction).
LocalizationKey directionKey(const trellium::LocationPoint& point);

/// The localised compass direction of a point's heading: the text of directionKey().
std::string localizedDirection(const trellium::LocationPoint& point);

}  // namespace korvane
