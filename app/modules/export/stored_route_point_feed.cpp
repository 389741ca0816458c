/*
 * Picks where an export's points come from: the route's own array if it has any, else a closure
 * that reads the store when it is called. The closure counts points while passing pages to `take`,
 * so a feed that ends in false may already have handed out pages, and the caller must discard what
 * it wrote.
 */
#include "app/modules/export/stored_route_point_feed.hpp"

#include <utility>

namespace korvane {

RoutePointFeed storedRoutePointFeed(const trellium::Route& route,
                                    std::shared_ptr<LocalStorage> storage,
                                    std::shared_ptr<IPointRepository> points,
                                    std::shared_ptr<trellium::ILogWriter> log) {
  if (!route.locationPointsArray().empty()) return pointFeedOf(route.locationPointsArray());
  return [storage = std::move(storage), points = std::move(points), log = std::move(log),
          identifier = route.routeID()](const std::function<void(RoutePointPage)>& take) {
    const auto stored = storage->extendedRoute(identifier, WithPoints::no);
    if (!stored) return false;
    std::int64_t read = 0;
    const bool readAll =
        points->readLocationPointPages(identifier, kStoredPointsPerPage, [&](RoutePointPage page) {
          read += static_cast<std::int64_t>(page.size());
          take(page);
        });
    if (!readAll) return false;
    // With 3000 points in the header, two full pages (2048) fail the feed, while 3000 or more
    // pass.
    if (read >= stored->pointsCount()) return true;  // a count of 0: not counted yet
    if (log) {
      log->write(trellium::LogPriority::warning,
                 "Route " + std::to_string(identifier) + " has " + std::to_string(read) +
                     " of its " + std::to_string(stored->pointsCount()) +
                     " points in the store: it is not exported until they have all arrived");
    }
    return false;
  };
}

}  // namespace korvane
