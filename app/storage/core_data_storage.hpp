#pragma once

// The route store over one route entity and one point entity, plus the shared tombstones.
//
// Every write is queued on the provider and done by the repositories' own operations in the
// write's context (RouteRepository::save, PointRepository::insert and addOrUpdateLast, the
// removals). A queued write holds the repositories it calls and the values it stores, never
// the provider: the repositories hold it weakly, so a write that was never run keeps no store
// alive, and a running write can never become the provider's last owner and let it go on its
// own writer thread, which cannot wait for its own queue.
//
// State: `lastPointWrite_`, the most recent point insert this storage queued (guarded by
// `mutex_`; any thread may queue). A rewrite of the last point depends on it, so it runs after
// that insert even though its priority is higher: the stored last point then carries the
// rewrite and no point is stored twice. `openFixes_` (guarded by `mutex_`), the recording's
// latest saveFix() write, which later fixes of its trip join until it begins.
//
// Invariants of saveFix():
//  1. A recording queues at most one fix write (its header and its points) that has not begun:
//     a fix that comes meanwhile joins it. What a queue that falls behind holds per fix is
//     the point's values (PointRecord) and the point, never a write or a header per fix.
//  2. A fix write's header and points are taken together: the header it stores counts exactly
//     the points it stores, and both are in one commit.

#include <memory>
#include <mutex>

#include "app/storage/deleted_route_repository.hpp"
#include "app/storage/local_storage.hpp"
#include "app/storage/point_repository.hpp"
#include "app/storage/route_repository.hpp"
#include "tracking/extended_route.hpp"
#include "tracking/log_writer.hpp"

namespace korvane {

/// Whether a write's caller keeps what it writes and writes it again when it was not stored
/// (the recorder): its failure is then no loss of the store's (DatabaseProvider::enqueueRetried).
enum class Retried : bool { no = false, byCaller = true };

class CoreDataStorage : public LocalStorage {
 public:
  CoreDataStorage(std::shared_ptr<DatabaseProvider> dbProvider,
                  std::shared_ptr<IRouteRepository> routeRepository,
                  std::shared_ptr<IPointRepository> pointRepository,
                  std::shared_ptr<IDeletedRouteRepository> deletedRouteRepository,
                  std::shared_ptr<trellium::ILogWriter> logger);

  std::optional<std::vector<trellium::RoutePtr>> fetchAllRoutes() override;
  std::optional<std::vector<std::uint64_t>> deletedIdentifiers() override;
  void saveRoute(const trellium::Route& route, Stored stored = {}) override {
    saveRoute(route, std::move(stored), Retried::no);
  }
  void saveRoute(const trellium::Route& route, Stored stored, Retried retried);
  void savePoints(const std::vector<trellium::LocationPointPtr>& points,
                  std::uint64_t routeIdentifier, Stored stored = {}) override {
    savePoints(points, routeIdentifier, std::move(stored), Retried::no);
  }
  void savePoints(const std::vector<trellium::LocationPointPtr>& points,
                  std::uint64_t routeIdentifier, Stored stored, Retried retried);
  void replacePoints(SharedPoints points, std::uint64_t routeIdentifier,
                     Stored stored = {}) override;
  void updateLastPoint(const trellium::LocationPoint& point,
                       std::uint64_t routeIdentifier) override {
    updateLastPoint(point, routeIdentifier, {}, Retried::no);
  }
  /// As updateLastPoint(), telling `stored` (on the writer thread) whether it was stored.
  void updateLastPoint(const trellium::LocationPoint& point, std::uint64_t routeIdentifier,
                       Stored stored, Retried retried);
  void saveTogether(const std::function<void()>& writes) override;
  /// What a fix write tells once it ran (writer thread): whether its points were stored, and
  /// which points it wrote (every fix that joined it).
  using FixesStored = std::function<void(bool stored, std::vector<trellium::LocationPointPtr>)>;
  /// One fix of a recording: `points` (the new point after any written again; none for the
  /// header alone) and `route`'s header, in one write retried by the caller. While the last fix
  /// write of this storage has not begun, a fix of the same trip joins it instead: its points
  /// go after the write's, and its header replaces the write's (invariants above). The write's
  /// two outcomes are told once each, by the callbacks of the fix that queued it.
  void saveFix(const trellium::Route& route, const std::vector<trellium::LocationPointPtr>& points,
               FixesStored pointsStored, Stored headerStored);
  void addTombstones(const std::vector<std::uint64_t>& identifiers) override;
  void deleteRoute(std::uint64_t identifier, std::function<void()> completion) override {
    deleteRoute(identifier, std::move(completion), Retried::no);
  }
  /// As deleteRoute(), as a write whose caller sees to it again when it fails (Retried).
  void deleteRoute(std::uint64_t identifier, std::function<void()> completion, Retried retried);
  void deleteRouteLeavingTombstone(std::uint64_t identifier,
                                   std::function<void()> completion) override;

  /// Whether the store cannot take writes now: it failed to load, or its last write failed.
  bool isFailing() const;
  /// Whether nothing more is stored in this run: a store file was found damaged.
  bool isDamaged() const { return dbProvider_->isDamaged(); }
  /// Whether the store can only be read (read-only media).
  bool isReadOnly() const { return dbProvider_->isReadOnly(); }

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
  /// Queues a write on the provider, as one its caller retries or not.
  std::shared_ptr<platform::Operation> queue(
      Retried retried, platform::QueuePriority priority, DatabaseProvider::WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies,
      DatabaseProvider::WriteCompletion completion);
  /// What a route's deletion does with its tombstone.
  enum class Tombstone : bool { kept, dropped };
  /// Queues (very low priority) the deletion of the route's header and points, and of its
  /// tombstone when `Tombstone::dropped`; `inWrite` runs in that write once they are deleted.
  void queueRouteDelete(std::uint64_t identifier, Tombstone tombstone,
                        std::function<void()> inWrite, DatabaseProvider::WriteCompletion completion,
                        Retried retried);

  std::shared_ptr<DatabaseProvider> dbProvider_;
  std::shared_ptr<IRouteRepository> routeRepository_;
  std::shared_ptr<IPointRepository> pointRepository_;
  std::shared_ptr<IDeletedRouteRepository> deletedRouteRepository_;
  std::shared_ptr<trellium::ILogWriter> logger_;
  struct OpenFixes;

  std::mutex mutex_;  // guards lastPointWrite_ and openFixes_
  std::weak_ptr<platform::Operation> lastPointWrite_;
  std::shared_ptr<OpenFixes> openFixes_;
};

}  // namespace korvane
