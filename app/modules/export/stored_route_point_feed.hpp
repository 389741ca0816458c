#pragma once

// The points an export of a saved trip writes: the route's own when it holds them (a trip just
// recorded), else the stored trip's, read from the store a page at a time, so that exporting a
// trip of a million points holds a page of them, not the trip. A trip no longer in the store, or
// one whose points have not all arrived, fails the feed, and so the export: no file is left.

#include <cstddef>
#include <memory>

#include "app/services/export/route_export_strategy.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/point_repository.hpp"
#include "tracking/log_writer.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// Points read from the store at a time.
inline constexpr std::size_t kStoredPointsPerPage = 1024;

/// The feed of `route`'s points. The store's feed fails when `storage` no longer holds the trip
/// (deleted meanwhile, perhaps on another device): its points are gone too, and a file without
/// them must not be shared as if it were the trip. It fails too, saying so in `log`, when it
/// read fewer points than the stored header counts (a trip whose points have not all arrived
/// from the cloud): a file must not share less of a trip than the trip says it holds. A stored
/// trip without points, or whose header has not counted them, is exported as it is. The store's
/// reads see every write queued before them, so a trip saved just before is read whole. Main
/// thread, like the store's reads; the feed must not outlive the route.
RoutePointFeed storedRoutePointFeed(const trellium::Route& route,
                                    std::shared_ptr<LocalStorage> storage,
                                    std::shared_ptr<IPointRepository> points,
                                    std::shared_ptr<trellium::ILogWriter> log = nullptr);

}  // namespace korvane
