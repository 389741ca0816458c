/*
 * Checks an object model while it is being built and then answers questions about it. The
 * constructors stop the program on a bad name, index, configuration or version pair, so later
 * lookups and SQL text can rely on those checks. Each entity builds its quoted column names and
 * SQL fragments once, in attribute order, and an attribute's index is also its parameter position
 * in them. Lookups scan in declaration order and hand out pointers into the entity's or model's
 * own vectors, which must outlive their use.
 */
#include "platform/store/managed_object_model.hpp"

#include <algorithm>
#include <set>

#include "platform/foundation/fatal_error.hpp"
#include "platform/store/database.hpp"

namespace platform {

// Letters are compared as ASCII ranges, so the locale plays no part and bytes of multi-byte UTF-8
// characters are refused. "trip_2" passes; "_trip" and "2trip" fail on the first character.
bool isValidModelIdentifier(std::string_view name) {
  if (name.empty()) return false;
  auto alpha = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  if (!alpha(name.front())) return false;
  for (char c : name) {
    if (!alpha(c) && !(c >= '0' && c <= '9') && c != '_') return false;
  }
  return true;
}

// Optionality is tested before the kind, so an optional string starts as null, not as an empty
// text.
Value AttributeDescription::defaultValue() const {
  if (isOptional) return Value::null();
  switch (kind) {
    case AttributeKind::integer16:
    case AttributeKind::integer64:
      return Value::integer(0);
    case AttributeKind::doubleValue:
    case AttributeKind::date:
      return Value::real(0.0);
    case AttributeKind::string:
      return Value::text("");
  }
  return Value::null();
}

// The definition carries neither NOT NULL nor DEFAULT: the column itself accepts NULL even when
// isOptional is false.
std::string AttributeDescription::columnDefinition() const {
  std::string type;
  switch (kind) {
    case AttributeKind::integer16:
    case AttributeKind::integer64:
      type = "INTEGER";
      break;
    case AttributeKind::doubleValue:
    case AttributeKind::date:
      type = "REAL";
      break;
    case AttributeKind::string:
      type = "TEXT";
      break;
  }
  return quoteIdentifier(name) + " " + type;
}

EntityDescription::EntityDescription(std::string name, std::vector<AttributeDescription> attributes,
                                     std::vector<FetchIndex> indexes)
    : name_(std::move(name)), attributes_(std::move(attributes)), indexes_(std::move(indexes)) {
  if (!isValidModelIdentifier(name_)) fatalError("Invalid entity name: " + name_);
  std::set<std::string> seen;
  for (const auto& a : attributes_) {
    // The insert comes last, so only names that passed the other tests enter the set. The index
    // check below relies on this, and it therefore refuses an index that names objectID.
    if (!isValidModelIdentifier(a.name) || a.name == "objectID" || !seen.insert(a.name).second) {
      fatalError("Invalid or duplicate attribute " + a.name + " in entity " + name_);
    }
  }
  for (const auto& index : indexes_) {
    if (index.empty()) fatalError("An index without attributes in entity " + name_);
    for (const auto& i : index) {
      if (!seen.contains(i)) fatalError("Index on unknown attribute " + i + " in entity " + name_);
    }
  }
  std::string marks;
  for (const auto& a : attributes_) {
    // Must be chosen before the push_back, while the list is still empty for the first attribute.
    // Attributes a and b give ("a", "b") VALUES (?, ?) for the insert and "a" = ?, "b" = ? for the
    // update.
    const char* separator = quotedNames_.empty() ? "" : ", ";
    quotedNames_.push_back(quoteIdentifier(a.name));
    insertColumnsSql_ += separator + quotedNames_.back();
    updateAssignmentsSql_ += separator + quotedNames_.back() + " = ?";
    marks += separator + std::string("?");
  }
  insertColumnsSql_ = "(" + insertColumnsSql_ + ") VALUES (" + marks + ")";
}

std::optional<std::size_t> EntityDescription::indexOfAttribute(std::string_view name) const {
  for (std::size_t i = 0; i < attributes_.size(); ++i) {
    if (attributes_[i].name == name) return i;
  }
  return std::nullopt;
}

const AttributeDescription* EntityDescription::attribute(std::string_view name) const {
  auto index = indexOfAttribute(name);
  return index ? &attributes_[*index] : nullptr;
}

bool EntityDescription::hasSameAttributes(const EntityDescription& other) const {
  // The form of std::equal that takes both ends answers false for lists of different length
  // instead of reading past the shorter one.
  return std::equal(attributes_.begin(), attributes_.end(), other.attributes_.begin(),
                    other.attributes_.end(), [](const auto& a, const auto& b) {
                      return a.name == b.name && a.kind == b.kind && a.isOptional == b.isOptional;
                    });
}

ManagedObjectModel::ManagedObjectModel(
    std::string name, int schemaVersion, int compatibleVersion,
    std::vector<EntityDescription> entities,
    std::map<std::string, std::vector<std::string>> configurations)
    : name_(std::move(name)),
      schemaVersion_(schemaVersion),
      compatibleVersion_(compatibleVersion),
      entities_(std::move(entities)),
      configurations_(configurations.begin(), configurations.end()) {
  if (compatibleVersion_ > schemaVersion_ || schemaVersion_ < 1) {
    fatalError("Model " + name_ + ": bad schema versions");
  }
  std::set<std::string> seen;
  for (const auto& e : entities_) {
    if (!seen.insert(e.name()).second) fatalError("Duplicate entity " + e.name());
  }
  for (const auto& [config, names] : configurations_) {
    for (const auto& n : names) {
      if (!seen.contains(n)) fatalError("Configuration " + config + " names unknown entity " + n);
    }
  }
}

const EntityDescription* ManagedObjectModel::entity(std::string_view name) const {
  for (const auto& e : entities_) {
    if (e.name() == name) return &e;
  }
  return nullptr;
}

std::vector<const EntityDescription*> ManagedObjectModel::entities(
    const std::optional<std::string>& configuration) const {
  std::vector<const EntityDescription*> result;
  if (!configuration) {
    for (const auto& e : entities_) result.push_back(&e);
    return result;
  }
  auto it = configurations_.find(*configuration);
  if (it == configurations_.end()) return result;
  // Never adds a null pointer, since the constructor refused configurations that name an unknown
  // entity.
  for (const auto& n : it->second) result.push_back(entity(n));
  return result;
}

bool ManagedObjectModel::hasConfiguration(std::string_view configuration) const {
  return configurations_.find(configuration) != configurations_.end();
}

// A model at version 3 accepts a store written at version 5 if its compatibleVersion is 3 or
// lower, but not if it is 4. A store at version 2 is refused whatever its compatibleVersion.
bool ManagedObjectModel::isCompatible(const StoreMetadata& metadata) const {
  if (metadata.modelName != name_) return false;
  if (metadata.schemaVersion == schemaVersion_) return true;
  // A store written by a newer model stays readable while that model says we can read it.
  return metadata.schemaVersion > schemaVersion_ && metadata.compatibleVersion <= schemaVersion_;
}

}  // namespace platform
