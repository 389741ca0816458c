#pragma once

// What a trip that arrives from the cloud may hold, checked before the mirror stores it: the
// same bounds the app keeps to for the trips it records and edits itself.

#include <vector>

#include "platform/cloud/arrival_limits.hpp"

namespace korvane {

/// A point's latitude within ±90 degrees and longitude within ±180 (a point beyond them is set
/// aside); a trip's name cut as TripNameLimit::fitted() cuts it.
std::vector<platform::AttributeLimit> cloudArrivalLimits();

}  // namespace korvane
