#pragma once

#include <optional>

#include "platform/store/database.hpp"
#include "platform/store/migration.hpp"

namespace platform {

/// Carries a store file from `fromVersion` to the model's current version through the chain of
/// mapping models, all in one transaction: on any failure the file is left as it was.
///
/// Per step: the source tables are renamed "_migration_source_<Entity>" (missing ones created
/// empty), the destination tables created, the entity mappings run with a source and a
/// destination context over that one connection, then the source tables dropped. A step that
/// changes nothing but indexes (every entity kept by the default policy with the same
/// attributes) keeps the tables as they are and only makes the new indexes.
Result<void, StoreError> migrateStore(Database& db, const VersionedModel& model, int fromVersion);

}  // namespace platform
