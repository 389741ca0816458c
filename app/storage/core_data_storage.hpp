#pragma once

// The route store over one route entity and one point entity, plus the shared tombstones.
//
// Queued writes hold neither the provider nor a repository (each owns the provider), strongly or
// weakly: they carry their values and the storage's immutable entity writes (shared, so a write
// copies no entity name) and work through the context they are given. Held strongly, a never-run
// write would keep its provider alive for ever; locked from a weak hold, a running write could
// become the provider's last owner and let it go on its own writer thread, which cannot wait for
// its own queue.
//
// State: `lastPointWrite_`, the most recent point insert this storage queued (guarded by
// `mutex_`; any thread may queue). A rewrite of the last point depends on it, so it runs after
// that insert even though its priority is higher: the stored last point then carries the
// rewrite and no point is stored twice.

#include <memory>
#include <mutex>

#include "app/storage/deleted_route_repository.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/point_repository.hpp"
#include "app/storage/route_header_writes.hpp"
#include "app/storage/route_point_writes.hpp"
#include "app/storage/route_repository.hpp"
#include "tracking/extended_route.hpp"
#include "tracking/log_writer.hpp"

namespace korvane {

class CoreDataStorage : public LocalStorage {
 public:
  CoreDataStorage(std::shared_ptr<DatabaseProvider> dbProvider,
                  std::shared_ptr<IRouteRepository> routeRepository,
                  std::shared_ptr<IPointRepository> pointRepository,
                  std::shared_ptr<IDeletedRouteRepository> deletedRouteRepository,
                  std::shared_ptr<trellium::ILogWriter> logger);

  std::optional<std::vector<trellium::RoutePtr>> fetchAllRoutes() override;
  std::optional<std::vector<std::uint64_t>> deletedIdentifiers() override;
  void saveRoute(const trellium::Route& route, Stored stored = {}) override;
  void savePoints(const std::vector<trellium::LocationPointPtr>& points,
                  std::uint64_t routeIdentifier, Stored stored = {}) override;
  void replacePoints(const std::vector<trellium::LocationPointPtr>& points,
                     std::uint64_t routeIdentifier, Stored stored = {}) override;
  void updateLastPoint(const trellium::LocationPoint& point,
                       std::uint64_t routeIdentifier) override;
  void saveTogether(const std::function<void()>& writes) override;
  void addTombstones(const std::vector<std::uint64_t>& identifiers) override;
  void deleteRoute(std::uint64_t identifier, std::function<void()> completion) override;
  void deleteRouteLeavingTombstone(std::uint64_t identifier,
                                   std::function<void()> completion) override;

  /// Whether the store cannot take writes now: it failed to load, or its last write failed.
  bool isFailing() const;

  /// The stored route; with its points (statistics recomputed from them) or without.
  trellium::RoutePtr route(std::uint64_t identifier, WithPoints withPoints);
  std::optional<trellium::ExtendedRoute> extendedRoute(std::uint64_t identifier,
                                                       WithPoints withPoints) override;
  trellium::RoutePtr routeWithPoints(const PersistentRoute& header);

  /// Rewrites the statistics of every stored route that disagrees with its points; deletes
  /// the header with identifier 1. Queues its writes (run as a migration block).
  void performMigration();

 private:
  std::optional<PersistentRoute> header(std::uint64_t identifier);
  /// Queues (very low priority) the deletion of the route's header and points, and of its
  /// tombstone when `dropsTombstone`; `inWrite` runs in that write once they are deleted.
  void queueRouteDelete(std::uint64_t identifier, bool dropsTombstone,
                        std::function<void()> inWrite,
                        DatabaseProvider::WriteCompletion completion);

  std::shared_ptr<DatabaseProvider> dbProvider_;
  std::shared_ptr<IRouteRepository> routeRepository_;
  std::shared_ptr<IPointRepository> pointRepository_;
  std::shared_ptr<IDeletedRouteRepository> deletedRouteRepository_;
  std::shared_ptr<trellium::ILogWriter> logger_;
  // What the writes do with the repositories' entities, without a provider; shared by the
  // writes, so queueing one copies no entity name.
  std::shared_ptr<const RouteHeaderWrites> headerWrites_;
  std::shared_ptr<const RoutePointWrites> pointWrites_;
  std::mutex mutex_;  // guards lastPointWrite_
  std::weak_ptr<platform::Operation> lastPointWrite_;
};

}  // namespace korvane
