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
};

/// The tombstones of deleted trips ("RouteInfoDeleted").
class DeletedRouteRepository : public IDeletedRouteRepository {
 public:
  explicit DeletedRouteRepository(std::shared_ptr<DatabaseProvider> dbProvider);
  std::optional<std::vector<std::uint64_t>> identifiers() override;
  void insert(const std::vector<std::uint64_t>& identifiers,
              platform::ManagedObjectContext& context) override;

  /// insert() without a repository, for queued writes: they hold no provider, so none of them
  /// can be the store's last owner and let it go on its own writer thread.
  static void insertTombstones(const std::vector<std::uint64_t>& identifiers,
                               platform::ManagedObjectContext& context);
  /// Deletes the tombstone of that identifier, if any (saved with the write).
  static platform::Result<void, platform::StoreError> removeTombstone(
      std::uint64_t identifier, platform::ManagedObjectContext& context);

 private:
  std::shared_ptr<DatabaseProvider> dbProvider_;
};

}  // namespace korvane
