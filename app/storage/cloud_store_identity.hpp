#pragma once

// The trip store's identity as the cloud mirror knows it, given by every load before its first
// write whether or not Cloud Sync is on: a data folder copied, or a backup of it restored, before
// its first sync is told apart from its original before it stores anything of its own, and sends
// what both hold under one name. A load that writes nothing leaves the file as it found it.

#include <filesystem>

#include "platform/cloud/cloud_error.hpp"
#include "platform/store/persistent_store_coordinator.hpp"

namespace korvane {

/// Gives the saved-trip store `coordinator` loaded at `storeURL` its mirror identity
/// (platform/cloud/mirror_identity.hpp), its trips keyed as cloudTripKeys() says; `log` hears what
/// it finds. An error when the file cannot take it (no store loaded there, a full disk).
platform::Result<void, platform::StoreError> giveCloudIdentity(
    platform::PersistentStoreCoordinator& coordinator, const std::filesystem::path& storeURL,
    const std::filesystem::path& localStoreURL, platform::CloudLog log);

}  // namespace korvane
