/*
 * Carries a store from one model version to the next inside a single transaction until it reaches
 * the current one. Each step either swaps indexes in place or copies objects: the source tables
 * are renamed out of the way, destination tables are created under the plain names, and mapping
 * policies move objects between two contexts bound to the two sets. The old tables are dropped
 * only once both contexts have saved. All of it shares one connection, so its statement cache is
 * cleared around the schema changes.
 */
#include "platform/store/store_migrator.hpp"

#include <set>

#include "platform/store/store_schema.hpp"
#include "platform/store/transaction.hpp"

namespace platform {
namespace {

// Keeps the old tables apart from the new ones, since an entity may have the same name in both
// versions.
constexpr const char* kSourcePrefix = "_migration_source_";

StoreError migrationError(std::string description) {
  StoreError e;
  e.code = StoreError::Code::migrationFailed;
  e.description = std::move(description);
  return e;
}

// Each lease hands out the same connection and binding. The connection is captured by reference,
// so it must outlive the context that uses the provider; the binding is shared and lives as long
// as the provider does.
ManagedObjectContext::LeaseProvider fixedLease(Database& db, StoreBinding binding) {
  auto shared = std::make_shared<const StoreBinding>(std::move(binding));
  return [&db, shared]() -> Result<ConnectionLease, StoreError> {
    return ConnectionLease(&db, shared, nullptr);
  };
}

/// Whether the step changes nothing but indexes: each entity maps, by the default policy, onto
/// the entity of its name with the same attributes, and no entity comes or goes.
bool changesOnlyIndexes(const ManagedObjectModel& source, const ManagedObjectModel& destination,
                        const MappingModel& mapping) {
  if (source.entities().size() != destination.entities().size()) return false;
  std::set<std::string> mapped;
  for (const auto& m : mapping.entityMappings) {
    const EntityDescription* from = source.entity(m.sourceEntityName);
    const EntityDescription* to =
        m.destinationEntityName ? destination.entity(*m.destinationEntityName) : nullptr;
    if (m.policy || !from || !to || to->name() != from->name() || !from->hasSameAttributes(*to)) {
      return false;
    }
    mapped.insert(from->name());
  }
  // A set, so that repeated mappings do not count twice: with entities A and B and two mappings of
  // A, it holds 1 name against 2 entities, and the step is not taken for an index change.
  return mapped.size() == source.entities().size();
}

/// Such a step keeps every table and its rows as they are (a long trip's points are not copied
/// one by one) and makes the destination's indexes in place of the source's. Tables the file
/// does not hold stay absent, as its configuration has them made when it loads.
Result<void, StoreError> rebuildIndexes(Database& db, const ManagedObjectModel& destination) {
  // SQLite refuses to drop an index while a statement on the connection is still reading, so no
  // cached one is kept.
  db.clearStatementCache();
  for (const auto& entity : destination.entities()) {
    if (!store_schema::tableExists(db, entity.name())) continue;
    if (!store_schema::dropIndexes(db, entity.name()) ||
        !store_schema::createIndexes(db, entity, entity.name())) {
      return db.lastError();
    }
  }
  return {};
}

Result<void, StoreError> runStep(Database& db, const VersionedModel& model,
                                 const MappingModel& mapping) {
  auto source = model.version(mapping.sourceVersion);
  auto destination = model.version(mapping.destinationVersion);
  if (changesOnlyIndexes(*source, *destination, mapping)) return rebuildIndexes(db, *destination);
  StoreBinding sourceBinding;
  StoreBinding destinationBinding;
  // All source tables are moved before any destination table is made, as a new table may need a
  // name an old one still holds. Indexes keep their names when their table is renamed, so they are
  // dropped first to free those names. A table the file lacks is created empty under the prefixed
  // name, so the fetch and the final drop find one for each source entity.
  for (const auto& entity : source->entities()) {
    std::string renamed = kSourcePrefix + entity.name();
    bool ok = store_schema::tableExists(db, entity.name())
                  ? store_schema::dropIndexes(db, entity.name()) &&
                        db.execute("ALTER TABLE " + quoteIdentifier(entity.name()) + " RENAME TO " +
                                   quoteIdentifier(renamed))
                  : store_schema::createTable(db, entity, renamed);
    if (!ok) return db.lastError();
    sourceBinding[entity.name()] = quoteIdentifier(renamed);
  }
  for (const auto& entity : destination->entities()) {
    if (!store_schema::createTable(db, entity, entity.name())) return db.lastError();
    destinationBinding[entity.name()] = quoteIdentifier(entity.name());
  }
  db.clearStatementCache();

  auto sourceContext =
      ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::privateQueue, source,
                                 fixedLease(db, sourceBinding), false);
  auto destinationContext =
      ManagedObjectContext::make(ManagedObjectContext::ConcurrencyType::privateQueue, destination,
                                 fixedLease(db, destinationBinding), false);
  MigrationManager manager(sourceContext, destinationContext);
  EntityMigrationPolicy defaultPolicy;
  for (const auto& entityMapping : mapping.entityMappings) {
    // A mapping without a policy uses the default one, which all such mappings of this step share.
    EntityMigrationPolicy& policy = entityMapping.policy ? *entityMapping.policy : defaultPolicy;
    if (!policy.begin(entityMapping, manager)) {
      return migrationError("Migration of " + entityMapping.sourceEntityName + " failed to begin");
    }
    FetchRequest request(entityMapping.sourceEntityName);
    request.sortDescriptors = {{SortDescriptor::kObjectID, true}};
    // The fetch returns all objects of the entity at once, in object ID order, before the policy
    // sees the first.
    auto objects = sourceContext->fetch(request);
    if (!objects) return objects.error();
    for (const auto& object : objects.value()) {
      if (!policy.createDestinationInstances(object, entityMapping, manager)) {
        return migrationError("Migration of " + entityMapping.sourceEntityName + " failed");
      }
    }
    if (!policy.end(entityMapping, manager)) {
      return migrationError("Migration of " + entityMapping.sourceEntityName + " failed to end");
    }
  }
  // Both saves must succeed before the old tables go, because those still hold the rows the new
  // ones were made from.
  if (auto saved = destinationContext->save(); !saved.ok()) return saved;
  if (auto saved = sourceContext->save(); !saved.ok()) return saved;
  sourceContext.reset();
  destinationContext.reset();
  db.clearStatementCache();
  // This goes by the source's entities, not by the mappings, so the rows of an entity that no
  // mapping names are dropped with its table.
  for (const auto& entity : source->entities()) {
    if (!db.execute("DROP TABLE " + quoteIdentifier(kSourcePrefix + entity.name()))) {
      return db.lastError();
    }
  }
  return {};
}

}  // namespace

Result<void, StoreError> migrateStore(Database& db, const VersionedModel& model, int fromVersion) {
  Transaction transaction(db);
  // Immediate mode takes the write lock at the start, so no other connection can write between the
  // steps.
  if (auto begun = transaction.begin(Transaction::Mode::immediate); !begun.ok()) return begun;
  int version = fromVersion;
  const int target = model.current()->schemaVersion();
  // Steps follow the mappings: from version 1 with mappings 1 to 2 and 2 to 3, a target of 3 takes
  // two steps. A store already at the target takes none and only has its metadata written.
  while (version != target) {
    const MappingModel* mapping = model.mapping(version);
    if (!mapping || !model.version(version)) {
      StoreError e;
      e.code = StoreError::Code::unmigratableVersion;
      e.description = "No migration from store version " + std::to_string(version);
      return e;
    }
    if (auto step = runStep(db, model, *mapping); !step.ok()) return step;
    version = mapping->destinationVersion;
  }
  // Written in the same transaction as the steps, so the recorded version and the tables change
  // together. An earlier return leaves without committing either.
  if (!store_schema::writeMetadata(db, *model.current())) return db.lastError();
  if (auto committed = transaction.commit(); !committed.ok()) return committed;
  db.clearStatementCache();
  return {};
}

}  // namespace platform
