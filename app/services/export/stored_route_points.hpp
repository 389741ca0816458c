#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "app/services/export/route_exporter.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// The points of the trips one export screen exports, read from the store at most once per trip.
/// Trip-log headers come without their points, so the points are
///   1. the route's own, when it holds any;
///   2. else those of the copy read from the store before (fetchedRoute());
///   3. else those of the route the store reads now, which is kept for the next export.
/// When the store no longer holds the trip (deleted meanwhile, perhaps on another device) there
/// are no points to give: the exporter then fails with readingPoints instead of writing a file
/// without points that would be shared as if it were the trip. A stored trip with zero points is
/// a real empty trip and gives an empty list. Main thread only, like the store's reads.
class StoredRoutePoints {
 public:
  /// Reads a saved trip with its points by identifier; null when the store does not hold it.
  using StoredRouteReader = std::function<trellium::RoutePtr(std::uint64_t identifier)>;

  explicit StoredRoutePoints(StoredRouteReader readStored);

  std::optional<std::vector<trellium::LocationPointPtr>> points(const trellium::Route& route);
  /// A reader for RouteExporter over this cache; it must not outlive the cache.
  RoutePointsReader reader();

  /// The copy read from the store, if any.
  const trellium::RoutePtr& fetchedRoute() const { return fetchedRoute_; }

 private:
  StoredRouteReader readStored_;
  trellium::RoutePtr fetchedRoute_;
};

}  // namespace korvane
