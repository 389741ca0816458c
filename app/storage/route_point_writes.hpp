#pragma once

// What PointRepository does to the points of one entity inside a queued write: through the
// write's own context alone, with no provider.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/persistent_route_point.hpp"
#include "platform/store/managed_object_context.hpp"

namespace korvane {

class RoutePointWrites {
 public:
  explicit RoutePointWrites(std::string entityName) : entityName_(std::move(entityName)) {}

  void insert(const std::vector<PointRecord>& points, std::uint64_t routeIdentifier,
              platform::ManagedObjectContext& context) const;
  void add(const PointRecord& point, std::uint64_t routeIdentifier,
           platform::ManagedObjectContext& context) const;
  /// The point of the route inserted last, if any.
  platform::Result<std::optional<PersistentRoutePoint>, platform::StoreError> last(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) const;
  /// Refills the stored point with the same timestamp (the last inserted of them); adds the point
  /// when the route has none; changes nothing otherwise.
  platform::Result<void, platform::StoreError> addOrUpdateLast(
      const PointRecord& point, std::uint64_t routeIdentifier,
      platform::ManagedObjectContext& context) const;
  /// Deletes every point of the route (saved with the write).
  platform::Result<void, platform::StoreError> removeAll(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) const;

  const std::string& entityName() const { return entityName_; }

 private:
  std::string entityName_;
};

}  // namespace korvane
