#include "platform/store/store_schema.hpp"

#include <charconv>
#include <vector>

namespace platform::store_schema {

bool tableExists(Database& db, const std::string& table) {
  Statement s = db.prepare("SELECT 1 FROM sqlite_schema WHERE type = 'table' AND name = ?");
  s.bindText(0, table);
  return s.step() == StepResult::row;
}

Result<bool, StoreError> isEmpty(Database& db) {
  Statement s = db.prepare("SELECT count(*) FROM sqlite_schema");
  // count(*) gives one row even for an empty schema, so no row means the query failed, not that
  // the file is empty.
  if (s.step() != StepResult::row)
    return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
  return s.columnInt64(0) == 0;
}

std::optional<StoreMetadata> readMetadata(Database& db) {
  if (!tableExists(db, "_Metadata")) return std::nullopt;
  auto version = db.queryValue("PRAGMA user_version");
  if (!version || !version->integerValue()) return std::nullopt;
  StoreMetadata metadata;
  metadata.schemaVersion = static_cast<int>(*version->integerValue());
  // Stands unless a compatibleVersion row below replaces it.
  metadata.compatibleVersion = metadata.schemaVersion;
  Statement s = db.prepare("SELECT \"key\", \"value\" FROM \"_Metadata\"");
  while (s.step() == StepResult::row) {
    std::string key = s.columnText(0);
    std::string value = s.columnText(1);
    if (key == "modelName") {
      metadata.modelName = value;
    } else if (key == "compatibleVersion") {
      int parsed = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), parsed);
      // The whole text must be a number: "12x" parses as 12 but stops before the x, so the
      // metadata counts as unreadable.
      if (ec != std::errc() || end != value.data() + value.size()) return std::nullopt;
      metadata.compatibleVersion = parsed;
    }
  }
  // The loop also ends when a step fails; rows read until then must not pass for the full
  // metadata.
  if (!s.succeeded() || metadata.modelName.empty()) return std::nullopt;
  return metadata;
}

bool writeMetadata(Database& db, const ManagedObjectModel& model) {
  if (!db.execute("CREATE TABLE IF NOT EXISTS \"_Metadata\" (\"key\" TEXT PRIMARY KEY NOT NULL, "
                  "\"value\" TEXT NOT NULL)")) {
    return false;
  }
  const std::pair<const char*, std::string> rows[] = {
      {"modelName", model.name()},
      {"schemaVersion", std::to_string(model.schemaVersion())},
      {"compatibleVersion", std::to_string(model.compatibleVersion())},
  };
  for (const auto& [key, value] : rows) {
    Statement s =
        db.prepare("INSERT OR REPLACE INTO \"_Metadata\" (\"key\", \"value\") VALUES (?, ?)");
    s.bindText(0, key);
    s.bindText(1, value);
    if (!s.run()) return false;
  }
  // PRAGMA takes no parameters; the number is formatted from an int, never from data.
  return db.execute("PRAGMA user_version = " + std::to_string(model.schemaVersion()));
}

bool createTable(Database& db, const EntityDescription& entity, const std::string& tableName) {
  std::string sql = "CREATE TABLE IF NOT EXISTS " + quoteIdentifier(tableName) +
                    " (\"objectID\" INTEGER PRIMARY KEY";
  for (const auto& a : entity.attributes()) sql += ", " + a.columnDefinition();
  sql += ")";
  if (!db.execute(sql)) return false;
  return createIndexes(db, entity, tableName);
}

bool createIndexes(Database& db, const EntityDescription& entity, const std::string& tableName) {
  for (const auto& attributes : entity.indexes()) {
    std::string name = tableName;
    std::string columns;
    for (const auto& attribute : attributes) {
      // For table T and attributes a, b the name grows to T_a_b and the columns to "a", "b", in
      // key order.
      name += "_" + attribute;
      columns += (columns.empty() ? "" : ", ") + quoteIdentifier(attribute);
    }
    if (!db.execute("CREATE INDEX IF NOT EXISTS " + quoteIdentifier(name + "_index") + " ON " +
                    quoteIdentifier(tableName) + " (" + columns + ")")) {
      return false;
    }
  }
  return true;
}

bool dropIndexes(Database& db, const std::string& table) {
  // Names are gathered first and the statement ends with the block, since SQLite refuses DROP
  // INDEX while a SELECT is still running.
  std::vector<std::string> names;
  {
    // Indexes SQLite makes itself for UNIQUE or PRIMARY KEY have a null sql and cannot be dropped.
    Statement s = db.prepare(
        "SELECT name FROM sqlite_schema WHERE type = 'index' AND tbl_name = ? AND sql IS NOT NULL");
    s.bindText(0, table);
    while (s.step() == StepResult::row) names.push_back(s.columnText(0));
    if (!s.succeeded()) return false;
  }
  for (const auto& name : names) {
    if (!db.execute("DROP INDEX " + quoteIdentifier(name))) return false;
  }
  return true;
}

}  // namespace platform::store_schema
