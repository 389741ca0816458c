#pragma once

// One version of a compiled object model: entities with typed attributes, the named
// configurations that say which entities a store holds, and the schema version that a store
// written with this model carries.
//
// Invariants (checked when the model is built; a broken model stops the program):
//   1. Entity and attribute names are identifiers ([A-Za-z][A-Za-z0-9_]*), unique, and no
//      attribute is called "objectID" (every table's own key).
//   2. Every configuration names only entities of the model.
//   3. compatibleVersion <= schemaVersion.

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/store/value.hpp"

namespace platform {

enum class AttributeKind {
  integer16,    // stored as INTEGER, -32768 ... 32767
  integer64,    // stored as INTEGER; also carries unsigned values with the same bits
  doubleValue,  // stored as REAL
  date,         // stored as REAL, seconds since 2001-01-01 00:00:00 UTC
  string,       // stored as TEXT
};

struct AttributeDescription {
  std::string name;
  AttributeKind kind = AttributeKind::integer64;
  bool isOptional = false;  // may be absent (NULL); otherwise defaults to 0, 0.0 or ""

  static AttributeDescription integer16(std::string n) {
    return {std::move(n), AttributeKind::integer16};
  }
  static AttributeDescription integer64(std::string n) {
    return {std::move(n), AttributeKind::integer64};
  }
  static AttributeDescription doubleValue(std::string n) {
    return {std::move(n), AttributeKind::doubleValue};
  }
  static AttributeDescription optionalDouble(std::string n) {
    return {std::move(n), AttributeKind::doubleValue, true};
  }
  static AttributeDescription date(std::string n) { return {std::move(n), AttributeKind::date}; }
  static AttributeDescription string(std::string n, bool optional = true) {
    return {std::move(n), AttributeKind::string, optional};
  }

  /// The value a new object starts with.
  Value defaultValue() const;
  /// The column definition, e.g. "\"speed\" REAL".
  std::string columnDefinition() const;
};

/// An index of a table: its attributes in key order (the objectID follows them, as in every
/// SQLite index), so a fetch that matches the first ones and sorts by the rest, then by
/// objectID, reads the index in order instead of sorting.
using FetchIndex = std::vector<std::string>;

class EntityDescription {
 public:
  EntityDescription(std::string name, std::vector<AttributeDescription> attributes,
                    std::vector<FetchIndex> indexes = {});

  const std::string& name() const { return name_; }
  const std::vector<AttributeDescription>& attributes() const { return attributes_; }
  const std::vector<FetchIndex>& indexes() const { return indexes_; }
  /// Whether both have the same attributes, in the same order (indexes aside).
  bool hasSameAttributes(const EntityDescription& other) const;
  std::optional<std::size_t> indexOfAttribute(std::string_view name) const;
  const AttributeDescription* attribute(std::string_view name) const;
  /// The attribute at `index` as an SQL identifier.
  const std::string& quotedAttributeName(std::size_t index) const { return quotedNames_[index]; }
  /// What follows an INSERT's table: every attribute's column, then as many parameters.
  const std::string& insertColumnsSql() const { return insertColumnsSql_; }
  /// An UPDATE's SET list: every attribute's column set from a parameter, in order.
  const std::string& updateAssignmentsSql() const { return updateAssignmentsSql_; }

 private:
  std::string name_;
  std::vector<AttributeDescription> attributes_;
  std::vector<FetchIndex> indexes_;
  // Written once with the entity: every object written reuses them.
  std::vector<std::string> quotedNames_;
  std::string insertColumnsSql_;
  std::string updateAssignmentsSql_;
};

/// What a store file says about itself (kept in the file, see StoreMetadata in the coordinator).
struct StoreMetadata {
  std::string modelName;
  int schemaVersion = 0;      // the version of the model that wrote the store
  int compatibleVersion = 0;  // the oldest model version that can read the store as it is
};

class ManagedObjectModel {
 public:
  ManagedObjectModel(std::string name, int schemaVersion, int compatibleVersion,
                     std::vector<EntityDescription> entities,
                     std::map<std::string, std::vector<std::string>> configurations);

  const std::string& name() const { return name_; }
  int schemaVersion() const { return schemaVersion_; }
  int compatibleVersion() const { return compatibleVersion_; }
  const std::vector<EntityDescription>& entities() const { return entities_; }
  const EntityDescription* entity(std::string_view name) const;
  /// The entities of a configuration, or of the whole model when `configuration` is none.
  /// An unknown configuration has no entities.
  std::vector<const EntityDescription*> entities(
      const std::optional<std::string>& configuration) const;
  bool hasConfiguration(std::string_view configuration) const;

  /// Whether a store with this metadata can be used by this model without a migration.
  /// Configurations share one schema version, so the test covers the whole model.
  bool isCompatible(const StoreMetadata& metadata) const;

 private:
  std::string name_;
  int schemaVersion_;
  int compatibleVersion_;
  std::vector<EntityDescription> entities_;
  std::map<std::string, std::vector<std::string>, std::less<>> configurations_;
};

/// True for names the store accepts as entity or attribute names.
bool isValidModelIdentifier(std::string_view name);

}  // namespace platform
