#include "app/storage/route_header_writes.hpp"

#include <vector>

#include "app/storage/delete_matching.hpp"

namespace korvane {

namespace {
platform::Predicate routeHeaderIdentifierIs(std::uint64_t identifier) {
  return platform::Predicate::equal("identifier", platform::Value::unsigned64(identifier));
}
}  // namespace

platform::Result<std::optional<PersistentRoute>, platform::StoreError> RouteHeaderWrites::find(
    std::uint64_t identifier, platform::ManagedObjectContext& context) const {
  platform::FetchRequest request(entityName_);
  request.predicate = routeHeaderIdentifierIs(identifier);
  auto found = context.fetchFirst(std::move(request));
  if (!found) return found.error();
  if (!found.value()) return std::optional<PersistentRoute>{};
  return std::optional<PersistentRoute>(PersistentRoute(std::move(found.value())));
}

platform::Result<void, platform::StoreError> RouteHeaderWrites::save(
    const RouteRecord& record, platform::ManagedObjectContext& context) const {
  // A recording rewrites its header every fix: one UPDATE when it is stored as this trip.
  platform::FetchRequest sameTrip(entityName_);
  std::vector<platform::Predicate> sameTripParts;  // moved in: a list would copy each part
  sameTripParts.reserve(2);
  sameTripParts.push_back(routeHeaderIdentifierIs(record.identifier));
  sameTripParts.push_back(
      platform::Predicate::equal("creationTime", platform::Value::real(record.creationTime)));
  sameTrip.predicate = platform::Predicate::andPredicate(std::move(sameTripParts));
  const platform::EntityDescription* entity = context.model().entity(entityName_);
  auto values = record.storedValues(entity && entity->attribute("pointsCount"));
  // The row found already holds these two: set again, the identifier's index entry would be
  // rewritten on every fix.
  std::erase_if(values, [](const platform::ManagedObjectContext::Assignment& value) {
    return value.first == "identifier" || value.first == "creationTime";
  });
  auto updated = context.updateFirst(sameTrip, values);
  if (!updated) return updated.error();
  if (updated.value()) return {};
  // Not stored yet, or stored without a creation time or with another one.
  auto stored = find(record.identifier, context);
  if (!stored) return stored.error();
  auto header = std::move(stored.value());
  if (header) {
    // Identifiers are creation seconds: two trips of one second share one. The one stored stays.
    if (const auto storedTime = header->creationTime();
        storedTime && *storedTime != record.creationTime) {
      return platform::StoreError{
          platform::StoreError::Code::conflict,
          0,
          "trip " + std::to_string(record.identifier) + " of another creation time is stored",
          {{"identifier", std::to_string(record.identifier)},
           {"storedCreationTime", std::to_string(*storedTime)},
           {"creationTime", std::to_string(record.creationTime)}}};
    }
  } else {
    header = PersistentRoute(context.insertNewObject(entityName_));
  }
  header->update(record);
  return {};
}

platform::Result<void, platform::StoreError> RouteHeaderWrites::remove(
    std::uint64_t identifier, platform::ManagedObjectContext& context) const {
  return deleteMatching(context, entityName_, routeHeaderIdentifierIs(identifier));
}

}  // namespace korvane
