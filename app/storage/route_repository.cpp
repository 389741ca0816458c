/*
 * Reads route headers through the database provider and passes changes on to the shared
 * RouteHeaderWrites. Each read locks the weak provider for the length of the call. save and remove
 * work directly in the caller's context, while deleteRoute queues a write of its own that uses the
 * same remove.
 */
#include "app/storage/route_repository.hpp"

namespace korvane {

namespace {
constexpr const char* kRouteClassName = "PersistentRoute";

platform::Predicate identifierIs(std::uint64_t identifier) {
  return platform::Predicate::equal("identifier", platform::Value::unsigned64(identifier));
}
}  // namespace

RouteRepository::RouteRepository(std::shared_ptr<DatabaseProvider> dbProvider,
                                 std::string entityName)
    : dbProvider_(std::move(dbProvider)),
      headers_(std::make_shared<const RouteHeaderWrites>(std::move(entityName))) {}

std::optional<PersistentRoute> RouteRepository::route(std::uint64_t identifier,
                                                      platform::ManagedObjectContext& context) {
  const auto provider = dbProvider_.lock();
  if (!provider) return std::nullopt;
  auto objects =
      provider->fetch(entityName(), identifierIs(identifier), {}, true, context, kRouteClassName);
  // A failed read and a missing header look the same to the caller here.
  if (!objects || objects->empty()) return std::nullopt;
  return PersistentRoute(objects->front());
}

std::optional<std::vector<PersistentRoute>> RouteRepository::allRoutes(bool ascending) {
  const auto provider = dbProvider_.lock();
  if (!provider) return std::nullopt;
  auto objects = provider->fetch(entityName(), std::nullopt, {{"creationTime", ascending}}, false,
                                 *provider->viewContext(), kRouteClassName);
  // Unlike a failed read, a store without headers gives an empty vector.
  if (!objects) return std::nullopt;
  std::vector<PersistentRoute> routes;
  routes.reserve(objects->size());
  for (auto& o : *objects) routes.emplace_back(o);
  return routes;
}

platform::Result<void, platform::StoreError> RouteRepository::save(
    const RouteRecord& record, platform::ManagedObjectContext& context) {
  return headers_->save(record, context);
}

platform::Result<void, platform::StoreError> RouteRepository::remove(
    std::uint64_t identifier, platform::ManagedObjectContext& context) {
  return headers_->remove(identifier, context);
}

// Once the provider is gone nothing is queued, and the completion is dropped without being called.
void RouteRepository::deleteRoute(std::uint64_t identifier,
                                  std::function<void(platform::ManagedObjectContext&)> completion) {
  const auto provider = dbProvider_.lock();
  if (!provider) return;  // no store to delete from
  // The write captures the shared headers and not `this`, so it can run after the repository is
  // destroyed.
  provider->enqueue(platform::QueuePriority::veryLow,
                    [headers = headers_, identifier,
                     completion = std::move(completion)](platform::ManagedObjectContext& c) {
                      if (auto removed = headers->remove(identifier, c); !removed.ok()) {
                        c.refuseWrite(removed.error());
                        return;
                      }
                      // An empty completion is allowed; calling it unchecked would throw. It gets
                      // the write's own context, so what it changes there belongs to the same
                      // write as the deletion.
                      if (completion) completion(c);
                    });
}

}  // namespace korvane
