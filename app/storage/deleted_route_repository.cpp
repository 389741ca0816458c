/*
 * Keeps one stored object per deleted trip identifier: reading goes through the provider's view
 * context, while inserting and removing work in the context the caller passes in.
 */
#include "app/storage/deleted_route_repository.hpp"

#include "app/storage/delete_matching.hpp"
#include "app/storage/persistent_route_deleted.hpp"
#include "app/storage/tracking_data_model.hpp"

namespace korvane {

DeletedRouteRepository::DeletedRouteRepository(std::shared_ptr<DatabaseProvider> dbProvider)
    : dbProvider_(std::move(dbProvider)) {}

std::optional<std::vector<std::uint64_t>> DeletedRouteRepository::identifiers() {
  // Locked for the whole call, so the provider outlives the fetch; once it is gone the result is
  // none, as for a failed read, rather than an empty list.
  const auto provider = dbProvider_.lock();
  if (!provider) return std::nullopt;
  auto objects = provider->fetch(TrackingDataModel::kRouteInfoDeleted, std::nullopt, {}, false,
                                 *provider->viewContext(), "PersistentRouteDeleted");
  if (!objects) return std::nullopt;
  std::vector<std::uint64_t> result;
  for (auto& o : *objects) {
    // An object that yields no identifier is skipped.
    if (auto id = PersistentRouteDeleted(o).identifier()) result.push_back(*id);
  }
  return result;
}

void DeletedRouteRepository::insert(const std::vector<std::uint64_t>& identifiers,
                                    platform::ManagedObjectContext& context) {
  // Existing objects are not looked up, so a repeated identifier is stored twice; remove() deletes
  // every match.
  for (auto id : identifiers) {
    PersistentRouteDeleted(context.insertNewObject(TrackingDataModel::kRouteInfoDeleted))
        .setIdentifier(id);
  }
}

platform::Result<void, platform::StoreError> DeletedRouteRepository::remove(
    std::uint64_t identifier, platform::ManagedObjectContext& context) {
  return deleteMatching(
      context, TrackingDataModel::kRouteInfoDeleted,
      platform::Predicate::equal("identifier", platform::Value::unsigned64(identifier)));
}

}  // namespace korvane
