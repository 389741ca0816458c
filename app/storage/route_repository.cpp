#include "app/storage/route_repository.hpp"

#include <string>

namespace korvane {

namespace {
constexpr const char* kRouteClassName = "PersistentRoute";

platform::Predicate identifierIs(std::uint64_t identifier) {
  return platform::Predicate::equal("identifier", platform::Value::unsigned64(identifier));
}
}  // namespace

RouteRepository::RouteRepository(std::shared_ptr<DatabaseProvider> dbProvider,
                                 std::string entityName)
    : dbProvider_(std::move(dbProvider)), entityName_(std::move(entityName)) {}

std::optional<PersistentRoute> RouteRepository::route(std::uint64_t identifier,
                                                      platform::ManagedObjectContext& context) {
  auto objects =
      dbProvider_->fetch(entityName_, identifierIs(identifier), {}, true, context, kRouteClassName);
  if (!objects || objects->empty()) return std::nullopt;
  return PersistentRoute(objects->front());
}

std::optional<std::vector<PersistentRoute>> RouteRepository::allRoutes(bool ascending) {
  auto objects = dbProvider_->fetch(entityName_, std::nullopt, {{"creationTime", ascending}}, false,
                                    *dbProvider_->viewContext(), kRouteClassName);
  if (!objects) return std::nullopt;
  std::vector<PersistentRoute> routes;
  routes.reserve(objects->size());
  for (auto& o : *objects) routes.emplace_back(o);
  return routes;
}

platform::Result<void, platform::StoreError> RouteRepository::save(
    const RouteRecord& record, platform::ManagedObjectContext& context) {
  // A recording rewrites its header every fix: one UPDATE when it is stored as this trip.
  platform::FetchRequest sameTrip(entityName_);
  sameTrip.predicate = platform::Predicate::andPredicate(
      {identifierIs(record.identifier),
       platform::Predicate::equal("creationTime", platform::Value::real(record.creationTime))});
  const platform::EntityDescription* entity = context.model().entity(entityName_);
  auto updated = context.updateFirst(
      sameTrip, record.storedValues(entity && entity->attribute("pointsCount")));
  if (!updated) return updated.error();
  if (updated.value()) return {};
  // Not stored yet, or stored without a creation time or with another one.
  auto header = route(record.identifier, context);
  if (header) {
    // Identifiers are creation seconds: two trips of one second share one. The one stored stays.
    if (const auto stored = header->creationTime(); stored && *stored != record.creationTime) {
      return platform::StoreError{
          platform::StoreError::Code::conflict,
          0,
          "trip " + std::to_string(record.identifier) + " of another creation time is stored",
          {{"identifier", std::to_string(record.identifier)},
           {"storedCreationTime", std::to_string(*stored)},
           {"creationTime", std::to_string(record.creationTime)}}};
    }
  } else {
    header = PersistentRoute(context.insertNewObject(entityName_));
  }
  header->update(record);
  return {};
}

void RouteRepository::deleteRoute(std::uint64_t identifier,
                                  std::function<void(platform::ManagedObjectContext&)> completion) {
  // Held weakly: the write waits in the provider's own queue.
  std::weak_ptr<DatabaseProvider> weakProvider = dbProvider_;
  auto entity = entityName_;
  dbProvider_->enqueue(
      platform::QueuePriority::veryLow,
      [weakProvider, entity, identifier, completion](platform::ManagedObjectContext& context) {
        auto provider = weakProvider.lock();
        if (!provider) return;
        provider->deleteObjects(entity, identifierIs(identifier), context, nullptr);
        if (completion) completion(context);
      });
}

}  // namespace korvane
