#pragma once

// The tombstones of deleted trips, read and written through the store.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/storage/database_provider.hpp"

namespace korvane {

class IDeletedRouteRepository {
 public:
  virtual ~IDeletedRouteRepository() = default;
  /// Every tombstone's identifier, in fetch order, read in the view context.
  virtual std::optional<std::vector<std::uint64_t>> identifiers() = 0;
  /// One tombstone per identifier.
  virtual void insert(const std::vector<std::uint64_t>& identifiers,
                      platform::ManagedObjectContext& context) = 0;
  /// Deletes the tombstone of that identifier, if any, inside a write (saved with it).
  virtual platform::Result<void, platform::StoreError> remove(
      std::uint64_t identifier, platform::ManagedObjectContext& context) = 0;
};

/// The tombstones of deleted trips ("RouteInfoDeleted"). It holds the provider weakly, as
/// RouteRepository does and for the same reason.
class DeletedRouteRepository : public IDeletedRouteRepository {
 public:
  explicit DeletedRouteRepository(std::shared_ptr<DatabaseProvider> dbProvider);
  std::optional<std::vector<std::uint64_t>> identifiers() override;
  void insert(const std::vector<std::uint64_t>& identifiers,
              platform::ManagedObjectContext& context) override;
  platform::Result<void, platform::StoreError> remove(
      std::uint64_t identifier, platform::ManagedObjectContext& context) override;

 private:
  std::weak_ptr<DatabaseProvider> dbProvider_;
};

}  // namespace korvane
