/*
 * Remembers a paused trip by its route ID alone, so a capture does not keep the route alive, and
 * later compares that ID with the recorder's current route.
 */
#include "app/modules/active_trip/ending_trip.hpp"

namespace korvane {

std::optional<EndingTrip> EndingTrip::capture(const IRouteRecorder& recorder) {
  const auto& route = recorder.route();
  if (!route || recorder.state() != RouteManagerState::suspended) return std::nullopt;
  return EndingTrip(route->routeID());
}

bool EndingTrip::isHeldBy(const IRouteRecorder& recorder) const {
  const auto& route = recorder.route();
  return route && recorder.state() == RouteManagerState::suspended && route->routeID() == routeID_;
}

}  // namespace korvane
