/*
 * Builds a callback that only queues work: the points are fetched later, inside the queued block
 * and with that block's context, and handed to `use` there.
 */
#include "app/bridge/queued_points_reader.hpp"

namespace korvane {

WidgetService::StoredPointsReader queuedPointsReader(
    const std::shared_ptr<DatabaseProvider>& provider, std::shared_ptr<IPointRepository> points) {
  return [weak = std::weak_ptr(provider), points = std::move(points)](
             std::uint64_t routeID, WidgetService::PointsUse use) {
    const std::shared_ptr<DatabaseProvider> provider = weak.lock();
    // `use` is not called at all in this case, so a caller must not wait for an answer.
    if (!provider) return;
    provider->enqueueRead(platform::QueuePriority::veryLow, [points, routeID, use = std::move(use)](
                                                                platform::ManagedObjectContext& c) {
      use(points->locationPoints(routeID, &c));
    });
  };
}

}  // namespace korvane
