/*
 * Carries objects from one model version to another and checks the versions and mappings a
 * migration can follow. The default policy makes at most one destination object per source object
 * and copies attributes by name. The VersionedModel constructor accepts only rising versions and
 * mappings that lead to a higher one, which the walk over mappings relies on.
 */
#include "platform/store/migration.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace platform {

bool EntityMigrationPolicy::begin(const EntityMapping&, MigrationManager&) {
  return true;
}
bool EntityMigrationPolicy::end(const EntityMapping&, MigrationManager&) {
  return true;
}

bool EntityMigrationPolicy::createDestinationInstances(const std::shared_ptr<ManagedObject>& source,
                                                       const EntityMapping& mapping,
                                                       MigrationManager& manager) {
  // A mapping without a destination entity drops the source object, which counts as success.
  if (!mapping.destinationEntityName) return true;
  auto destination = manager.destinationContext().insertNewObject(*mapping.destinationEntityName);
  for (const auto& attribute : destination->entity().attributes()) {
    // Attributes are matched by name alone; their kinds are not compared. One that the source
    // lacks is left as insertNewObject() made it.
    const AttributeDescription* from = source->entity().attribute(attribute.name);
    if (!from) continue;
    Value value = source->value(attribute.name);
    // Arises when an attribute was optional in the source entity but is required in the
    // destination.
    if (value.isNull() && !attribute.isOptional) continue;  // keep the default
    destination->setValue(attribute.name, value);
  }
  return true;
}

VersionedModel::VersionedModel(std::vector<std::shared_ptr<const ManagedObjectModel>> versions,
                               std::vector<MappingModel> mappings)
    : versions_(std::move(versions)), mappings_(std::move(mappings)) {
  if (versions_.empty()) fatalError("A versioned model needs at least one version");
  for (std::size_t i = 1; i < versions_.size(); ++i) {
    if (versions_[i]->schemaVersion() <= versions_[i - 1]->schemaVersion() ||
        versions_[i]->name() != versions_[0]->name()) {
      fatalError("Model versions must share a name and grow in schema version");
    }
  }
  for (const auto& m : mappings_) {
    auto source = version(m.sourceVersion);
    auto destination = version(m.destinationVersion);
    // Both versions are tested for null here because the entity checks below dereference them.
    if (!source || !destination || m.destinationVersion <= m.sourceVersion) {
      fatalError("A mapping model names an unknown model version");
    }
    for (const auto& e : m.entityMappings) {
      if (!source->entity(e.sourceEntityName) ||
          (e.destinationEntityName && !destination->entity(*e.destinationEntityName))) {
        fatalError("A mapping names an unknown entity: " + e.sourceEntityName);
      }
    }
  }
}

std::shared_ptr<const ManagedObjectModel> VersionedModel::version(int schemaVersion) const {
  for (const auto& v : versions_) {
    if (v->schemaVersion() == schemaVersion) return v;
  }
  return nullptr;
}

const MappingModel* VersionedModel::mapping(int fromVersion) const {
  // The first match wins, so of two mappings from the same version only the earlier is ever
  // followed.
  for (const auto& m : mappings_) {
    if (m.sourceVersion == fromVersion) return &m;
  }
  return nullptr;
}

// Follows mappings from each version until one reaches the current version. With versions 1, 2 and
// 3, the current one being 3, and a single mapping from 2 to 3, version 1 stops at once and the
// answer is 2.
int VersionedModel::oldestReadableVersion() const {
  const int target = current()->schemaVersion();
  for (const auto& v : versions_) {  // oldest first
    int w = v->schemaVersion();
    while (w != target) {
      const MappingModel* m = mapping(w);
      if (!m) break;
      w = m->destinationVersion;  // always grows, so the walk ends
    }
    if (w == target) return v->schemaVersion();
  }
  return target;
}

}  // namespace platform
