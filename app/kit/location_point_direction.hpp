#pragma once

#include <string>

#include "platform/foundation/localization.hpp"
#include "tracking/location_point.hpp"

namespace korvane {

/// The localised compass direction of a point's heading ("CompassDirections__N" ... and
/// "CompassDirections__N/A" when the heading gives no direction).
std::string localizedDirection(
    const trellium::LocationPoint& point,
    const platform::LocalizationTable& table = platform::LocalizationTable::main());

}  // namespace korvane
