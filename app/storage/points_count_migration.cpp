/*
 * Copies each trip header into the destination and stores beside it how many points name its
 * identifier in "routeInfo". The count is taken in the destination context, so points must be
 * migrated before headers, or the counts come out too low.
 */
#include "app/storage/points_count_migration.hpp"

#include "app/storage/persistent_route.hpp"
#include "app/storage/tracking_data_model.hpp"

namespace korvane {

std::shared_ptr<platform::ManagedObject> PointsCountMigration::makeRouteInfo(
    const platform::ManagedObject& source, platform::ManagedObjectContext& context) {
  auto header = context.insertNewObject(TrackingDataModel::kRouteInfo);
  PersistentRoute::copyStoredValues(source, *header);
  return header;
}

bool PointsCountMigration::createDestinationInstances(
    const std::shared_ptr<platform::ManagedObject>& source, const platform::EntityMapping&,
    platform::MigrationManager& manager) {
  // Other entities are answered with true and create nothing here.
  if (source->entityName() != TrackingDataModel::kRouteInfo) return true;
  auto identifier = source->unsigned64("identifier");
  if (!identifier) return true;  // not carried over
  platform::FetchRequest points(TrackingDataModel::kRoutePoint);
  points.predicate =
      platform::Predicate::equal("routeInfo", platform::Value::unsigned64(*identifier));
  auto count = manager.destinationContext().count(points);
  auto header = makeRouteInfo(*source, manager.destinationContext());
  // A count that fails is stored as 0, and the header is still carried over.
  header->setInteger("pointsCount", count ? static_cast<std::int64_t>(count.value()) : 0);
  return true;
}

}  // namespace korvane
