#pragma once

// The figures of a trip that every place showing it computes the same way: the live pages, the
// paused sheet and the watch's message.

#include "app/core/settings_types.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// All time minus stopped time; 0 without time info.
double routeTravelTime(const trellium::Route& route);
/// Overall: distance over all time (0 when all time is 0); moving: the route's moving average.
double routeAverageSpeed(const trellium::Route& route, SettingsAverageSpeedType type);

}  // namespace korvane
