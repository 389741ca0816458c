#include "app/storage/route_point_writes.hpp"

#include "app/storage/delete_matching.hpp"

namespace korvane {

namespace {
platform::Predicate routePointOwnerIs(std::uint64_t routeIdentifier) {
  return platform::Predicate::equal("routeInfo", platform::Value::unsigned64(routeIdentifier));
}
}  // namespace

void RoutePointWrites::insert(const std::vector<PointRecord>& points, std::uint64_t routeIdentifier,
                              platform::ManagedObjectContext& context) const {
  for (const auto& p : points) add(p, routeIdentifier, context);
}

void RoutePointWrites::add(const PointRecord& point, std::uint64_t routeIdentifier,
                           platform::ManagedObjectContext& context) const {
  PersistentRoutePoint stored(context.insertNewObject(entityName_));
  stored.setRouteInfo(routeIdentifier);
  stored.update(point);
}

platform::Result<std::optional<PersistentRoutePoint>, platform::StoreError> RoutePointWrites::last(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) const {
  platform::FetchRequest request(entityName_);
  request.predicate = routePointOwnerIs(routeIdentifier);
  request.sortDescriptors = {{platform::SortDescriptor::kObjectID, false}};
  auto found = context.fetchFirst(std::move(request));
  if (!found) return found.error();
  if (!found.value()) return std::optional<PersistentRoutePoint>{};
  return std::optional<PersistentRoutePoint>(PersistentRoutePoint(std::move(found.value())));
}

platform::Result<void, platform::StoreError> RoutePointWrites::addOrUpdateLast(
    const PointRecord& point, std::uint64_t routeIdentifier,
    platform::ManagedObjectContext& context) const {
  auto stored = last(routeIdentifier, context);
  if (!stored) return stored.error();
  auto& lastPoint = stored.value();
  if (!lastPoint) {
    add(point, routeIdentifier, context);
    return {};
  }
  if (lastPoint->timestamp() == point.timestamp) {
    lastPoint->update(point);
    return {};
  }
  // Points a failed write left behind are stored again after newer ones: the point with this
  // timestamp is then not the last inserted.
  platform::FetchRequest request(entityName_);
  request.predicate = platform::Predicate::andPredicate(
      {routePointOwnerIs(routeIdentifier),
       platform::Predicate::equal("timestamp", platform::Value::real(point.timestamp))});
  request.sortDescriptors = {{platform::SortDescriptor::kObjectID, false}};
  auto found = context.fetchFirst(std::move(request));
  if (!found) return found.error();
  if (found.value()) PersistentRoutePoint(std::move(found.value())).update(point);
  return {};
}

platform::Result<void, platform::StoreError> RoutePointWrites::removeAll(
    std::uint64_t routeIdentifier, platform::ManagedObjectContext& context) const {
  return deleteMatching(context, entityName_, routePointOwnerIs(routeIdentifier));
}

}  // namespace korvane
