#pragma once

// The on-disk layout of a store file, shared by loading, metadata reading and migrations.
//
// Store layout (every schema version):
//   "_Metadata"("key" TEXT PRIMARY KEY, "value" TEXT): rows modelName, schemaVersion,
//       compatibleVersion.
//   PRAGMA user_version: the schema version (the same number as the metadata row).
//   PRAGMA application_id: the file's token, changed at each checkpoint (0 in a file no
//       checkpoint of this program wrote; write_ahead_log_owner.hpp).
//   One table per entity: "objectID" INTEGER PRIMARY KEY, then one column per attribute in
//       the entity's order (INTEGER, REAL or TEXT), plus the entity's indexes, each named
//       "<Entity>_<attribute>[_<attribute>...]_index" after its attributes in key order.

#include <optional>
#include <string>

#include "platform/store/database.hpp"
#include "platform/store/managed_object_model.hpp"

namespace platform::store_schema {

bool tableExists(Database& db, const std::string& table);
/// Whether the file holds no table at all (a new or empty database).
Result<bool, StoreError> isEmpty(Database& db);
/// The metadata of an opened store; none when it has no "_Metadata" table or it is unreadable.
std::optional<StoreMetadata> readMetadata(Database& db);
bool writeMetadata(Database& db, const ManagedObjectModel& model);
/// Creates the table (and indexes) of an entity under `tableName` unless it exists.
bool createTable(Database& db, const EntityDescription& entity, const std::string& tableName);
/// Creates the entity's indexes on the table `tableName` unless they exist.
bool createIndexes(Database& db, const EntityDescription& entity, const std::string& tableName);
bool dropIndexes(Database& db, const std::string& table);

}  // namespace platform::store_schema
