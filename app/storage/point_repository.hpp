#pragma once

// The points of stored trips: read back whole or in pages, and written.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/storage/database_provider.hpp"
#include "app/storage/persistent_route_point.hpp"
#include "app/storage/route_point_writes.hpp"

namespace korvane {

/// Takes one page of a trip's points, oldest first; the page is gone after the call.
using LocationPointPageSink = std::function<void(std::span<const trellium::LocationPointPtr>)>;

class IPointRepository {
 public:
  virtual ~IPointRepository() = default;
  /// The route's points, oldest first; without a context the view context is read.
  virtual std::optional<std::vector<PersistentRoutePoint>> points(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext* context = nullptr) = 0;
  /// The route's points as values, oldest first (points of one timestamp in the order they
  /// were stored), read straight from their rows (whole trips: export, the saved-trip screens,
  /// statistics); without a context the view context is read.
  virtual std::optional<std::vector<trellium::LocationPointPtr>> locationPoints(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext* context = nullptr) = 0;
  /// The same points handed to `take` `pageSize` at a time (the last page may be shorter), so
  /// that a whole trip is never held (export). False when they cannot be read; pages may have
  /// been handed over by then.
  virtual bool readLocationPointPages(std::uint64_t routeIdentifier, std::size_t pageSize,
                                      const LocationPointPageSink& take,
                                      platform::ManagedObjectContext* context = nullptr) = 0;
  /// Inserts the points in order inside a write, a page at a time (RoutePointWrites).
  virtual void insert(std::span<const PointRecord> points, std::uint64_t routeIdentifier,
                      platform::ManagedObjectContext& context) = 0;
  virtual void insert(std::span<const trellium::LocationPointPtr> points,
                      std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) = 0;
  virtual void add(const PointRecord& point, std::uint64_t routeIdentifier,
                   platform::ManagedObjectContext& context) = 0;
  /// The point of the route inserted last.
  virtual std::optional<PersistentRoutePoint> lastPoint(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) = 0;
  /// Refills the last stored point when it has the same timestamp; adds the point when the
  /// route has none; changes nothing otherwise.
  virtual void addOrUpdateLast(const PointRecord& point, std::uint64_t routeIdentifier,
                               platform::ManagedObjectContext& context) = 0;
  /// Deletes every point of the route inside a write (saved with it); the error when they
  /// cannot be read.
  virtual platform::Result<void, platform::StoreError> removeAll(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) = 0;
  virtual const std::string& entityName() const = 0;
};

/// Points of one entity ("RoutePoint" or "RoutePointInterrupted"). It holds the provider weakly,
/// as RouteRepository does and for the same reason.
class PointRepository : public IPointRepository {
 public:
  PointRepository(std::shared_ptr<DatabaseProvider> dbProvider, std::string entityName);

  std::optional<std::vector<PersistentRoutePoint>> points(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext* context = nullptr) override;
  std::optional<std::vector<trellium::LocationPointPtr>> locationPoints(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext* context = nullptr) override;
  bool readLocationPointPages(std::uint64_t routeIdentifier, std::size_t pageSize,
                              const LocationPointPageSink& take,
                              platform::ManagedObjectContext* context = nullptr) override;
  void insert(std::span<const PointRecord> points, std::uint64_t routeIdentifier,
              platform::ManagedObjectContext& context) override;
  void insert(std::span<const trellium::LocationPointPtr> points, std::uint64_t routeIdentifier,
              platform::ManagedObjectContext& context) override;
  void add(const PointRecord& point, std::uint64_t routeIdentifier,
           platform::ManagedObjectContext& context) override;
  std::optional<PersistentRoutePoint> lastPoint(std::uint64_t routeIdentifier,
                                                platform::ManagedObjectContext& context) override;
  void addOrUpdateLast(const PointRecord& point, std::uint64_t routeIdentifier,
                       platform::ManagedObjectContext& context) override;
  platform::Result<void, platform::StoreError> removeAll(
      std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) override;
  const std::string& entityName() const override { return writes_.entityName(); }

 private:
  /// The values of each point of the route, oldest first (points of one timestamp in the order
  /// they were stored), straight from its row.
  bool readLocationPoints(std::uint64_t routeIdentifier, platform::ManagedObjectContext* context,
                          const std::function<void(const StoredPointValues&)>& take);

  std::weak_ptr<DatabaseProvider> dbProvider_;
  RoutePointWrites writes_;
};

}  // namespace korvane
