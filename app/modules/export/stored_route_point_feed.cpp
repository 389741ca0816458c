#include "app/modules/export/stored_route_point_feed.hpp"

#include <utility>

namespace korvane {

RoutePointFeed storedRoutePointFeed(const trellium::Route& route,
                                    std::shared_ptr<LocalStorage> storage,
                                    std::shared_ptr<IPointRepository> points) {
  if (!route.locationPointsArray().empty()) return pointFeedOf(route.locationPointsArray());
  return [storage = std::move(storage), points = std::move(points),
          identifier = route.routeID()](const std::function<void(RoutePointPage)>& take) {
    if (!storage->extendedRoute(identifier, WithPoints::no)) return false;
    return points->readLocationPointPages(identifier, kStoredPointsPerPage, take);
  };
}

}  // namespace korvane
