/*
 * Derives a trip's travel time and average speed from the route's stored totals, with absent time
 * info counting as 0.
 */
#include "app/core/route_figures.hpp"

namespace korvane {

double routeTravelTime(const trellium::Route& route) {
  const auto& time = route.timeInfo();
  return time ? time->allTime - time->stoppedTime : 0;
}

double routeAverageSpeed(const trellium::Route& route, SettingsAverageSpeedType type) {
  const auto& info = route.additionalInfo();
  if (type == SettingsAverageSpeedType::moving) return info.averageSpeedMoving;
  const double allTime = route.timeInfo() ? route.timeInfo()->allTime : 0;
  // A distance of 1000 over 200 gives 5.
  return allTime == 0 ? 0 : info.distance / allTime;
}

}  // namespace korvane
