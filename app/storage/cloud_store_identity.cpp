/*
 * Describes the trip store to the mirror code (its file, model, entities, key rules and log),
 * opens a connection to it through the coordinator, and has the mirror code give it an identity.
 * The first step that fails ends the call with its error.
 */
#include "app/storage/cloud_store_identity.hpp"

#include <utility>

#include "app/storage/cloud_trip_keys.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/cloud/mirror_identity.hpp"

namespace korvane {

platform::Result<void, platform::StoreError> giveCloudIdentity(
    platform::PersistentStoreCoordinator& coordinator, const std::filesystem::path& storeURL,
    const std::filesystem::path& localStoreURL, platform::CloudLog log) {
  platform::MirroredStore store;
  store.url = storeURL;
  // Set before the entities, which are looked up through it.
  store.model = coordinator.managedObjectModel();
  // What a mirror of it would send: the "Cloud" configuration's trips, whichever one it holds.
  store.entities = store.model->entities(std::string(TrackingDataModel::kCloudConfiguration));
  store.keys = cloudTripKeys(localStoreURL);
  store.log = std::move(log);
  auto opened = coordinator.openStoreConnection(storeURL);
  // Returns before the identity step, which works through this connection.
  if (!opened) return opened.error();
  store.db = std::move(opened.value());
  auto given = platform::giveMirrorIdentity(store);
  if (!given) return given.error();
  return {};
}

}  // namespace korvane
