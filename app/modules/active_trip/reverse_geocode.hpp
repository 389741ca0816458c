#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/location/location.hpp"

namespace korvane {

/// A coordinate to address lines; the answer (lines, or an error text) comes back on the main
/// thread, possibly after later requests were made.
using ReverseGeocode = std::function<void(
    platform::Coordinate2D coordinate,
    std::function<void(std::vector<std::string> lines, std::optional<std::string> error)>)>;

/// A lookup with its own one-answer cache over the app's shared platform geocoder; none when the
/// app has no geocoder (the screens then show coordinates).
ReverseGeocode makeReverseGeocode();

}  // namespace korvane
