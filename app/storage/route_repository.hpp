#pragma once

// The headers of stored trips (their statistics without points): read and written.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/storage/database_provider.hpp"
#include "app/storage/persistent_route.hpp"
#include "app/storage/route_header_writes.hpp"

namespace korvane {

class IRouteRepository {
 public:
  virtual ~IRouteRepository() = default;
  /// The header with that identifier, in the given context.
  virtual std::optional<PersistentRoute> route(std::uint64_t identifier,
                                               platform::ManagedObjectContext& context) = 0;
  /// Every header, by creation time, in the view context; none when the read failed.
  virtual std::optional<std::vector<PersistentRoute>> allRoutes(bool ascending) = 0;
  /// Updates the header with the record's identifier in place, or inserts one. A stored header
  /// of that identifier with another creation time is a different trip: it is left as it is and
  /// the save answers a conflict, which the caller refuses its write with.
  virtual platform::Result<void, platform::StoreError> save(
      const RouteRecord& record, platform::ManagedObjectContext& context) = 0;
  /// Deletes the header with that identifier, if any, inside a write (saved with it); the error
  /// when it cannot be read.
  virtual platform::Result<void, platform::StoreError> remove(
      std::uint64_t identifier, platform::ManagedObjectContext& context) = 0;
  /// Queues (very low priority) the deletion of the header; the completion then runs in the
  /// same write, whether or not a header was found. A header that cannot be read fails the
  /// write (reported as every failed write is) and the completion does not run.
  virtual void deleteRoute(std::uint64_t identifier,
                           std::function<void(platform::ManagedObjectContext&)> completion) = 0;
  virtual const std::string& entityName() const = 0;
};

/// Route headers of one entity ("RouteInfo" or "RouteInfoInterrupted").
///
/// It holds the provider weakly: the storage's queued writes hold their repositories, and a
/// write must never be the provider's last owner (it would let it go on its own writer thread,
/// which cannot wait for its own queue). The operations given a write's context reach the store
/// through that context alone; the reads in the view context find nothing once the provider is
/// gone.
class RouteRepository : public IRouteRepository {
 public:
  RouteRepository(std::shared_ptr<DatabaseProvider> dbProvider, std::string entityName);

  std::optional<PersistentRoute> route(std::uint64_t identifier,
                                       platform::ManagedObjectContext& context) override;
  std::optional<std::vector<PersistentRoute>> allRoutes(bool ascending) override;
  platform::Result<void, platform::StoreError> save(
      const RouteRecord& record, platform::ManagedObjectContext& context) override;
  platform::Result<void, platform::StoreError> remove(
      std::uint64_t identifier, platform::ManagedObjectContext& context) override;
  void deleteRoute(std::uint64_t identifier,
                   std::function<void(platform::ManagedObjectContext&)> completion) override;
  const std::string& entityName() const override { return headers_->entityName(); }

 private:
  std::weak_ptr<DatabaseProvider> dbProvider_;
  // Shared with the deletions this repository queues, so queueing one copies no entity name.
  std::shared_ptr<const RouteHeaderWrites> headers_;
};

}  // namespace korvane
