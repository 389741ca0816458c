#pragma once

// queuedPointsReader: reads a stored trip's points in a block of the store's write queue, at the
// lowest priority: on the writer thread, so a long trip never holds the main thread up, and
// after the writes queued before it, so the points read are those saved.

#include <memory>

#include "app/bridge/widget_service.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/point_repository.hpp"

namespace korvane {

/// The reader holds the provider weakly: a read queued once it is gone reads nothing. A store
/// that takes no write (damaged, read-only) reads nothing either.
WidgetService::StoredPointsReader queuedPointsReader(
    const std::shared_ptr<DatabaseProvider>& provider, std::shared_ptr<IPointRepository> points);

}  // namespace korvane
