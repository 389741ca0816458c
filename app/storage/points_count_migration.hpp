#pragma once

#include "platform/store/migration.hpp"

namespace korvane {

/// Carries every saved-trip header into the version with "pointsCount" and fills that count
/// from the points already carried over. A header whose identifier cannot be read is dropped.
class PointsCountMigration : public platform::EntityMigrationPolicy {
 public:
  bool createDestinationInstances(const std::shared_ptr<platform::ManagedObject>& source,
                                  const platform::EntityMapping& mapping,
                                  platform::MigrationManager& manager) override;
  /// A new "RouteInfo" in the destination with the fifteen header values of `source`.
  static std::shared_ptr<platform::ManagedObject> makeRouteInfo(
      const platform::ManagedObject& source, platform::ManagedObjectContext& context);
};

}  // namespace korvane
