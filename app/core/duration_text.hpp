#pragma once

#include <string>

#include "platform/foundation/date.hpp"

namespace korvane {

/// A duration as "MM:SS", or "HH:MM:SS" when it is an hour or more or `forceHours` is set; every
/// part has at least two digits (100 hours is "100:00:00"). The duration is cut toward zero to
/// whole seconds. A negative, NaN or infinite duration is not a duration: it reads as 0.
std::string hoursMinutesSeconds(platform::TimeInterval duration, bool forceHours = false);

}  // namespace korvane
