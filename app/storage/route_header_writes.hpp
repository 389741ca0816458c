#pragma once

// What RouteRepository does to the route headers of one entity inside a queued write: through the
// write's own context alone, with no provider.

#include <cstdint>
#include <optional>
#include <string>

#include "app/storage/persistent_route.hpp"
#include "platform/store/managed_object_context.hpp"

namespace korvane {

class RouteHeaderWrites {
 public:
  explicit RouteHeaderWrites(std::string entityName) : entityName_(std::move(entityName)) {}

  /// The header with that identifier, if one is stored; the error when it cannot be read.
  platform::Result<std::optional<PersistentRoute>, platform::StoreError> find(
      std::uint64_t identifier, platform::ManagedObjectContext& context) const;
  /// Updates the header with the record's identifier in place, or inserts one; a stored header
  /// of that identifier with another creation time is another trip: a conflict, left as it is.
  platform::Result<void, platform::StoreError> save(const RouteRecord& record,
                                                    platform::ManagedObjectContext& context) const;
  /// Deletes the header with that identifier, if any (saved with the write).
  platform::Result<void, platform::StoreError> remove(
      std::uint64_t identifier, platform::ManagedObjectContext& context) const;

  const std::string& entityName() const { return entityName_; }

 private:
  std::string entityName_;
};

}  // namespace korvane
