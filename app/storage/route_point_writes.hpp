#pragma once

// What PointRepository does to the points of one entity inside a queued write: through the
// write's own context alone, with no provider.
//
// Invariants:
//   1. A write holds at most kPagePoints of a trip's points as store objects at once, however
//      long the trip: a whole trip is inserted a page at a time, each page written into the
//      write's savepoint before the next is made, and deleted a page at a time
//      (kDeletionPageObjects). The pages are one write, so the trip is still stored whole or
//      not at all.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/storage/delete_matching.hpp"
#include "app/storage/persistent_route_point.hpp"
#include "platform/store/managed_object_context.hpp"

namespace korvane {

class RoutePointWrites {
 public:
  static constexpr std::size_t kPagePoints = kDeletionPageObjects;  // invariant 1

  explicit RoutePointWrites(std::string entityName) : entityName_(std::move(entityName)) {}

  /// Inserts the points in order, a page at a time (invariant 1).
  void insert(std::span<const PointRecord> points, std::uint64_t routeIdentifier,
              platform::ManagedObjectContext& context) const;
  /// The same for points read where they are held (a saved trip's), each copied as its page is
  /// made.
  void insert(std::span<const trellium::LocationPointPtr> points, std::uint64_t routeIdentifier,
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
  /// Deletes every point of the route (saved with the write), a page at a time (invariant 1).
  platform::Result<void, platform::StoreError> removeAll(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) const;

  const std::string& entityName() const { return entityName_; }

 private:
  /// Inserts points.size() points, the record of each from `recordOf`, a page at a time.
  template <typename Point, typename RecordOf>
  void insertPaged(std::span<const Point> points, const RecordOf& recordOf,
                   std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) const;

  std::string entityName_;
};

}  // namespace korvane
