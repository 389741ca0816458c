/*
 * Gives a trip's points from the route itself or from one kept copy, asking the store only when
 * neither serves.
 */
#include "app/services/export/stored_route_points.hpp"

namespace korvane {

StoredRoutePoints::StoredRoutePoints(StoredRouteReader readStored)
    : readStored_(std::move(readStored)) {}

std::optional<std::vector<trellium::LocationPointPtr>> StoredRoutePoints::points(
    const trellium::Route& route) {
  if (!route.locationPointsArray().empty()) return route.locationPointsArray();
  if (!fetchedRoute_ || fetchedRoute_->routeID() != route.routeID()) {
    auto stored = readStored_ ? readStored_(route.routeID()) : nullptr;
    // Returning before the assignment keeps the earlier copy, and the miss is not remembered, so
    // the next call asks again.
    if (!stored) return std::nullopt;
    fetchedRoute_ = std::move(stored);
  }
  return fetchedRoute_->locationPointsArray();
}

RoutePointsReader StoredRoutePoints::reader() {
  return [this](const trellium::Route& route) { return points(route); };
}

}  // namespace korvane
