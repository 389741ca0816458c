#pragma once

// Durations written as clock texts, as the trip screens and reports show them.

#include <string>

#include "platform/foundation/date.hpp"

namespace korvane {

/// Whether a duration text shows its hours below an hour.
enum class HourDigits : bool { whenNeeded, always };

/// A duration as "MM:SS", or "HH:MM:SS" when it is an hour or more or `hours` is `always`; every
/// part has at least two digits (100 hours is "100:00:00"). The duration is cut toward zero to
/// whole seconds. A negative, NaN or infinite duration is not a duration: it reads as 0.
std::string hoursMinutesSeconds(platform::TimeInterval duration,
                                HourDigits hours = HourDigits::whenNeeded);

}  // namespace korvane
