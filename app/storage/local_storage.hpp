#pragma once

// The interface through which the app reads and writes whole trips.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "tracking/extended_route.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"

namespace korvane {

/// Whether a route is read with its points or as its header alone.
enum class WithPoints : bool { no = false, yes = true };

/// Whole routes over one pair of entities, as the rest of the program sees the store.
/// Reads run on the main thread; writes are queued and return at once, having copied the
/// values they will store (but the points replacePoints() shares).
class LocalStorage {
 public:
  virtual ~LocalStorage() = default;

  /// Whether a write was stored; called on the writer thread.
  using Stored = std::function<void(bool stored)>;
  /// Every route without points, newest creation time first; none when the read failed.
  virtual std::optional<std::vector<trellium::RoutePtr>> fetchAllRoutes() = 0;
  /// fetchAllRoutes(), a failed read giving an empty list.
  std::vector<trellium::RoutePtr> allRoutes() {
    return fetchAllRoutes().value_or(std::vector<trellium::RoutePtr>{});
  }
  virtual std::optional<std::vector<std::uint64_t>> deletedIdentifiers() = 0;
  /// Header and statistics (very high priority); the point count when the route has points.
  /// `stored`, if any, hears whether they were.
  virtual void saveRoute(const trellium::Route& route, Stored stored = {}) = 0;
  /// The points, in order (normal priority); `stored`, if any, hears whether they were.
  virtual void savePoints(const std::vector<trellium::LocationPointPtr>& points,
                          std::uint64_t routeIdentifier, Stored stored = {}) = 0;
  /// A trip's points shared with the write that stores them, which reads them as it runs
  /// rather than copying them when it is queued: nobody changes them until that write's
  /// outcome was told.
  using SharedPoints = std::shared_ptr<const std::vector<trellium::LocationPointPtr>>;
  /// The route's stored points, whatever they were, replaced by these (none: by no points) in
  /// one write (normal priority), a page at a time, so a trip of any length costs the memory of
  /// a page; `stored`, if any, hears whether they were.
  virtual void replacePoints(SharedPoints points, std::uint64_t routeIdentifier,
                             Stored stored = {}) = 0;
  /// Rewrites the route's last stored point (very high priority), after every point insert
  /// this storage queued before it.
  virtual void updateLastPoint(const trellium::LocationPoint& point,
                               std::uint64_t routeIdentifier) = 0;
  /// Runs `writes`, whose saves on this thread are then committed together (one disk sync);
  /// each still hears its own outcome.
  virtual void saveTogether(const std::function<void()>& writes) = 0;
  /// One tombstone per identifier (normal priority).
  virtual void addTombstones(const std::vector<std::uint64_t>& identifiers) = 0;
  /// Header, points and tombstones of the route in one write (very low priority); the
  /// completion runs inside that write. When they cannot be read the write fails as a whole,
  /// and the completion does not run.
  virtual void deleteRoute(std::uint64_t identifier, std::function<void()> completion) = 0;
  /// Forgets a route while keeping its tombstone: the tombstone insert (normal priority), the
  /// header delete (very low priority) and, in that write, the points delete. The completion
  /// runs on the write queue once all three are stored.
  virtual void deleteRouteLeavingTombstone(std::uint64_t identifier,
                                           std::function<void()> completion) = 0;
  /// The stored route with the point count its header records, read now on the calling (main)
  /// thread; none when no stored route has the identifier.
  virtual std::optional<trellium::ExtendedRoute> extendedRoute(std::uint64_t identifier,
                                                               WithPoints withPoints) = 0;
};

}  // namespace korvane
