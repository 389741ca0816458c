#pragma once

// How a mirrored object and its cloud record correspond: the record type is "CD_" and the entity
// name, each attribute is the field "CD_" and the attribute name, with its kind kept (integers as
// integers, doubles as doubles, dates as dates, texts as texts, absent values as null).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/cloud/cloud_record.hpp"
#include "platform/store/database.hpp"
#include "platform/store/managed_object_model.hpp"

namespace platform::record_translation {

std::string recordType(const std::string& entityName);
/// The field an attribute is carried in.
std::string fieldName(const std::string& attributeName);
/// The entity a record type stands for, if it is one of this mirror's naming.
std::optional<std::string> entityName(const std::string& recordType);

/// The object's fields as its record carries them; none when the object is gone.
Result<std::optional<CloudFields>, StoreError> readFields(Database& db,
                                                          const EntityDescription& entity,
                                                          std::int64_t objectID);
/// The attribute values a record's fields give, in attribute order: a missing field takes the
/// attribute's default, a field of the wrong kind makes the record unusable (none).
std::optional<std::vector<Value>> valuesFrom(const EntityDescription& entity,
                                             const CloudFields& fields);

Result<std::int64_t, StoreError> insertObject(Database& db, const EntityDescription& entity,
                                              const std::vector<Value>& values);
Result<void, StoreError> updateObject(Database& db, const EntityDescription& entity,
                                      std::int64_t objectID, const std::vector<Value>& values);
Result<void, StoreError> deleteObject(Database& db, const EntityDescription& entity,
                                      std::int64_t objectID);

}  // namespace platform::record_translation
