#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace platform {

/// How hard a store's commits go to disk. `full` makes every commit durable against a crash of
/// the machine too, at the price of an fsync per commit; `normal` (with WAL) survives a crash
/// of the program.
enum class SynchronousMode { normal, full };

/// The cloud options of a mirrored store.
struct CloudContainerOptions {
  std::string containerIdentifier;
};

/// One store a container loads: its file, the configuration of the model it holds and how
/// it is added.
struct PersistentStoreDescription {
  std::filesystem::path url;
  std::optional<std::string> configuration;  // none: every entity of the model
  bool shouldAddStoreAsynchronously = false;
  bool shouldMigrateStoreAutomatically = true;
  bool shouldInferMappingModelAutomatically = true;
  SynchronousMode synchronous = SynchronousMode::normal;
  std::optional<CloudContainerOptions> cloudContainerOptions;
  bool persistentHistoryTracking = false;
  bool remoteChangeNotifications = false;

  explicit PersistentStoreDescription(std::filesystem::path file) : url(std::move(file)) {}
};

}  // namespace platform
