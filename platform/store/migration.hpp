#pragma once

// Scripted migrations between model versions.
//
// A MappingModel carries a store from one schema version to the next. Its entity mappings run
// in their listed order; for each, the policy's begin() runs, then createDestinationInstances()
// once per object of the source entity (objects the policy inserted into the source context
// in begin() included), then end(). The default policy copies the attributes that the source
// and destination entities share by name. Any hook answering false fails the migration, and
// the store is left exactly as it was (everything runs in one transaction).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/managed_object_context.hpp"
#include "platform/store/managed_object_model.hpp"

namespace platform {

class MigrationManager;
struct EntityMapping;

class EntityMigrationPolicy {
 public:
  virtual ~EntityMigrationPolicy() = default;
  virtual bool begin(const EntityMapping& mapping, MigrationManager& manager);
  virtual bool createDestinationInstances(const std::shared_ptr<ManagedObject>& source,
                                          const EntityMapping& mapping, MigrationManager& manager);
  virtual bool end(const EntityMapping& mapping, MigrationManager& manager);
};

struct EntityMapping {
  std::string sourceEntityName;
  std::optional<std::string> destinationEntityName;  // none: nothing is made by default
  std::shared_ptr<EntityMigrationPolicy> policy;     // none: the default policy
};

struct MappingModel {
  int sourceVersion = 0;
  int destinationVersion = 0;
  std::vector<EntityMapping> entityMappings;  // run in this order
};

class MigrationManager {
 public:
  MigrationManager(std::shared_ptr<ManagedObjectContext> source,
                   std::shared_ptr<ManagedObjectContext> destination)
      : source_(std::move(source)), destination_(std::move(destination)) {}
  ManagedObjectContext& sourceContext() { return *source_; }
  ManagedObjectContext& destinationContext() { return *destination_; }
  const ManagedObjectModel& sourceModel() const { return source_->model(); }
  const ManagedObjectModel& destinationModel() const { return destination_->model(); }

 private:
  std::shared_ptr<ManagedObjectContext> source_;
  std::shared_ptr<ManagedObjectContext> destination_;
};

/// Every version of a model, oldest first, and the mappings between consecutive versions.
class VersionedModel {
 public:
  VersionedModel(std::vector<std::shared_ptr<const ManagedObjectModel>> versions,
                 std::vector<MappingModel> mappings);

  const std::shared_ptr<const ManagedObjectModel>& current() const { return versions_.back(); }
  std::shared_ptr<const ManagedObjectModel> version(int schemaVersion) const;
  const MappingModel* mapping(int fromVersion) const;
  /// The oldest schema version from which a chain of mappings reaches the current version.
  int oldestReadableVersion() const;

 private:
  std::vector<std::shared_ptr<const ManagedObjectModel>> versions_;
  std::vector<MappingModel> mappings_;
};

}  // namespace platform
