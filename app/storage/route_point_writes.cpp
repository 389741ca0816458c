/*
 * Stores, finds and deletes a trip's points through the context it is given. Both insert overloads
 * feed insertPaged, which turns each point into a record and hands it to add. A point belongs to
 * its trip through the identifier in "routeInfo": add sets it, and the lookups and the deletion
 * select by it. Insertion order is read back from the object IDs, highest first.
 */
#include "app/storage/route_point_writes.hpp"

#include <algorithm>

namespace korvane {

namespace {
platform::Predicate routePointOwnerIs(std::uint64_t routeIdentifier) {
  return platform::Predicate::equal("routeInfo", platform::Value::unsigned64(routeIdentifier));
}
}  // namespace

template <typename Point, typename RecordOf>
void RoutePointWrites::insertPaged(std::span<const Point> points, const RecordOf& recordOf,
                                   std::uint64_t routeIdentifier,
                                   platform::ManagedObjectContext& context) const {
  // With pages of 100, 250 points go in as 100, 100 and 50. The min keeps the last subspan inside
  // the points, and that shorter page stays pending here. An empty span makes no pass.
  for (std::size_t first = 0; first < points.size(); first += kPagePoints) {
    const auto page = points.subspan(first, std::min(kPagePoints, points.size() - first));
    for (const Point& point : page) add(recordOf(point), routeIdentifier, context);
    // Written now, the page's objects go; a page that cannot be written has failed the write,
    // which the context answers when the write ends.
    if (page.size() == kPagePoints && !context.writePendingChanges().ok()) return;
  }
}

void RoutePointWrites::insert(std::span<const PointRecord> points, std::uint64_t routeIdentifier,
                              platform::ManagedObjectContext& context) const {
  // The explicit reference return type matters: without it the lambda would copy each record.
  insertPaged(
      points, [](const PointRecord& record) -> const PointRecord& { return record; },
      routeIdentifier, context);
}

void RoutePointWrites::insert(std::span<const trellium::LocationPointPtr> points,
                              std::uint64_t routeIdentifier,
                              platform::ManagedObjectContext& context) const {
  // Each pointer is dereferenced unchecked, so the span must hold no null. The record is a
  // temporary that lives until add returns.
  insertPaged(
      points, [](const trellium::LocationPointPtr& point) { return PointRecord::from(*point); },
      routeIdentifier, context);
}

// Makes a new object at each call, without looking for a stored point of the same timestamp.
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
  // A route without points is a success holding no value, which addOrUpdateLast tells apart from a
  // failed read.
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
  // The usual case, settled without a second fetch.
  if (lastPoint->timestamp() == point.timestamp) {
    lastPoint->update(point);
    return {};
  }
  // Points a failed write left behind are stored again after newer ones: the point with this
  // timestamp is then not the last inserted.
  platform::FetchRequest request(entityName_);
  // If timestamps 10, 20 and 15 were inserted in that order, an update for 20 finds 15 as the last
  // point and must search by timestamp. One for 25 matches nothing, and still returns success.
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
