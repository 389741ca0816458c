/*
 * Translates between rows of the local SQLite store and cloud record fields, and writes translated
 * values back. Outgoing, readFields() selects an object's attributes and turns each column into a
 * field by its kind; incoming, valuesFrom() checks the fields and yields a vector that
 * insertObject() or updateObject() binds. Both directions and the SQL text follow the order of
 * entity.attributes(), so position alone ties a value to its column. SQL is built from quoted
 * identifiers with data bound as parameters, and goes through the database's statement cache.
 */
#include "platform/cloud/record_translation.hpp"

namespace platform::record_translation {
namespace {

constexpr const char* kPrefix = "CD_";

StoreError failed(const Statement& s, const Database& db) {
  return makeSqliteError(s.errorCode(), s.errorMessage(), db.path());
}

// Each case returns on a match; a mismatch breaks out to the absent value at the end. Integers are
// accepted for doubles and dates and widened, so a stored 5 is sent as 5.0.
CloudFieldValue fieldFrom(const Value& value, AttributeKind kind) {
  if (value.isNull()) return std::monostate{};
  switch (kind) {
    case AttributeKind::integer16:
    case AttributeKind::integer64:
      if (auto v = value.integerValue()) return *v;
      break;
    case AttributeKind::doubleValue:
      if (auto v = value.realValue()) return *v;
      if (auto v = value.integerValue()) return static_cast<double>(*v);
      break;
    case AttributeKind::date:
      if (auto v = value.realValue()) return CloudDate{Date{*v}};
      if (auto v = value.integerValue()) return CloudDate{Date{static_cast<double>(*v)}};
      break;
    case AttributeKind::string:
      if (auto v = value.textValue()) return *v;
      break;
  }
  return std::monostate{};  // a stored value of another kind reads as absent, as in the store
}

// Two kinds of nothing must stay apart: Value::null() is a valid value to store, while
// std::nullopt rejects the field and with it the whole record.
std::optional<Value> valueFrom(const CloudFieldValue& field, const AttributeDescription& a) {
  if (std::holds_alternative<std::monostate>(field)) {
    // A null for a required attribute is replaced by the default instead of being refused.
    return a.isOptional ? Value::null() : a.defaultValue();
  }
  switch (a.kind) {
    case AttributeKind::integer16:
      if (auto* v = std::get_if<std::int64_t>(&field)) {
        // Out-of-range numbers are refused, not truncated: 40000 would otherwise wrap to -25536 in
        // 16 bits.
        if (*v < -32768 || *v > 32767) return std::nullopt;
        return Value::integer(*v);
      }
      break;
    case AttributeKind::integer64:
      if (auto* v = std::get_if<std::int64_t>(&field)) return Value::integer(*v);
      break;
    case AttributeKind::doubleValue:
      // Stricter than fieldFrom(): an integer in a double field is refused here, not widened.
      if (auto* v = std::get_if<double>(&field)) return Value::real(*v);
      break;
    case AttributeKind::date:
      if (auto* v = std::get_if<CloudDate>(&field)) return Value::real(v->date.sinceReferenceDate);
      break;
    case AttributeKind::string:
      if (auto* v = std::get_if<std::string>(&field)) return Value::text(*v);
      break;
  }
  return std::nullopt;
}

}  // namespace

std::string recordType(const std::string& entityName) {
  return kPrefix + entityName;
}

std::string fieldName(const std::string& attributeName) {
  return kPrefix + attributeName;
}

std::optional<std::string> entityName(const std::string& recordType) {
  if (recordType.rfind(kPrefix, 0) != 0) return std::nullopt;
  // 3 is the length of kPrefix, and the two must change together. "CD_Trip" gives "Trip".
  return recordType.substr(3);
}

Result<std::optional<CloudFields>, StoreError> readFields(Database& db,
                                                          const EntityDescription& entity,
                                                          std::int64_t objectID) {
  std::string sql = "SELECT ";
  const auto& attributes = entity.attributes();
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    sql += (i ? ", " : "") + quoteIdentifier(attributes[i].name);
  }
  sql += " FROM " + quoteIdentifier(entity.name()) + " WHERE \"objectID\" = ?";
  Statement s = db.cachedStatement(sql);
  s.bindInt64(0, objectID);
  // No row means either a failed step or a missing object; succeeded() separates the error from
  // the empty result.
  if (s.step() != StepResult::row) {
    if (!s.succeeded()) return failed(s, db);
    return std::optional<CloudFields>();
  }
  CloudFields fields;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    fields[fieldName(attributes[i].name)] =
        fieldFrom(s.columnValue(static_cast<int>(i)), attributes[i].kind);
  }
  return std::optional<CloudFields>(std::move(fields));
}

std::optional<std::vector<Value>> valuesFrom(const EntityDescription& entity,
                                             const CloudFields& fields) {
  std::vector<Value> values;
  for (const auto& a : entity.attributes()) {
    auto it = fields.find(fieldName(a.name));
    // A missing field takes the default even where the attribute is optional, whereas a field
    // present as null stays null there.
    if (it == fields.end()) {
      values.push_back(a.defaultValue());
      continue;
    }
    auto value = valueFrom(it->second, a);
    if (!value) return std::nullopt;
    values.push_back(std::move(*value));
  }
  return values;
}

Result<std::int64_t, StoreError> insertObject(Database& db, const EntityDescription& entity,
                                              const std::vector<Value>& values) {
  std::string columns;
  std::string marks;
  for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
    columns += (i ? ", " : "") + quoteIdentifier(entity.attributes()[i].name);
    marks += i ? ", ?" : "?";
  }
  Statement s = db.cachedStatement("INSERT INTO " + quoteIdentifier(entity.name()) + " (" +
                                   columns + ") VALUES (" + marks + ")");
  // values must hold one entry per attribute in the same order, as valuesFrom() returns them; the
  // count is not checked here.
  for (std::size_t i = 0; i < values.size(); ++i) s.bindValue(static_cast<int>(i), values[i]);
  if (!s.run()) return failed(s, db);
  // Read straight after the insert, since another insert on this connection would replace it.
  return db.lastInsertRowId();
}

Result<void, StoreError> updateObject(Database& db, const EntityDescription& entity,
                                      std::int64_t objectID, const std::vector<Value>& values) {
  std::string sql = "UPDATE " + quoteIdentifier(entity.name()) + " SET ";
  for (std::size_t i = 0; i < entity.attributes().size(); ++i) {
    sql += (i ? ", " : "") + quoteIdentifier(entity.attributes()[i].name) + " = ?";
  }
  Statement s = db.cachedStatement(sql + " WHERE \"objectID\" = ?");
  int index = 0;
  for (const auto& v : values) s.bindValue(index++, v);
  // The index has moved past the values, so three attributes take 0 to 2 and the identifier takes
  // 3. A shorter vector would bind the identifier to a SET parameter.
  s.bindInt64(index, objectID);
  if (!s.run()) return failed(s, db);
  return {};
}

Result<void, StoreError> deleteObject(Database& db, const EntityDescription& entity,
                                      std::int64_t objectID) {
  // In SQLite a DELETE that matches no row is not an error, so an object already gone does not by
  // itself cause a failure.
  Statement s = db.cachedStatement("DELETE FROM " + quoteIdentifier(entity.name()) +
                                   " WHERE \"objectID\" = ?");
  s.bindInt64(0, objectID);
  if (!s.run()) return failed(s, db);
  return {};
}

}  // namespace platform::record_translation
