#pragma once

// What a trip that arrives from the cloud may hold, checked before the mirror stores it: the
// same bounds the app keeps to for the trips it records and edits itself.

#include <cstddef>
#include <vector>

#include "platform/cloud/arrival_limits.hpp"

namespace korvane {

/// The longest trip name, in UTF-16 units: the trip editor's limit.
inline constexpr std::size_t kMaxTripNameLength = 50;

/// A point's latitude within ±90 degrees and longitude within ±180 (a point beyond them is set
/// aside); a trip's name cut to kMaxTripNameLength.
std::vector<platform::AttributeLimit> cloudArrivalLimits();

}  // namespace korvane
