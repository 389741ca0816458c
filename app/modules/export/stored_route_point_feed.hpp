#pragma once

// The points an export of a saved trip writes: the route's own when it holds them (a trip just
// recorded), else the stored trip's, read from the store a page at a time, so that exporting a
// trip of a million points holds a page of them, not the trip.

#include <cstddef>
#include <memory>

#include "app/services/export/route_export_strategy.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/point_repository.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// Points read from the store at a time.
inline constexpr std::size_t kStoredPointsPerPage = 1024;

/// The feed of `route`'s points. The store's feed fails when `storage` no longer holds the trip
/// (deleted meanwhile, perhaps on another device): its points are gone too, and a file without
/// them must not be shared as if it were the trip. A stored trip without points is a real empty
/// trip. Main thread, like the store's reads; the feed must not outlive the route.
RoutePointFeed storedRoutePointFeed(const trellium::Route& route,
                                    std::shared_ptr<LocalStorage> storage,
                                    std::shared_ptr<IPointRepository> points);

}  // namespace korvane
