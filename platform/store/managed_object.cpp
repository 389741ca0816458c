/*
 * Holds one row's values in memory and checks each typed read and write against the entity's
 * description. Reads and writes find their slot with indexOf(), and the typed ones pass
 * attributeChecked() first; a misuse ends in fatalError(), not in an error the caller could
 * handle. The setters all end in store(), the one place that changes a value and tells the context
 * of it. The context is held weakly, so an object can outlive it.
 */
#include "platform/store/managed_object.hpp"

#include <limits>

#include "platform/foundation/fatal_error.hpp"
#include "platform/store/managed_object_context.hpp"

namespace platform {

// `values` must hold one value per attribute, in the order of entity->attributes(): an index found
// in the description is used on values_ unchecked.
ManagedObject::ManagedObject(std::shared_ptr<const EntityDescription> entity,
                             std::vector<Value> values, std::optional<std::int64_t> objectID,
                             std::weak_ptr<ManagedObjectContext> context)
    : entity_(std::move(entity)),
      values_(std::move(values)),
      objectID_(objectID),
      context_(std::move(context)) {}

// Relies on fatalError() not returning, as the index is dereferenced right after it.
std::size_t ManagedObject::indexOf(std::string_view key) const {
  auto index = entity_->indexOfAttribute(key);
  if (!index) fatalError("Entity " + entity_->name() + " has no attribute " + std::string(key));
  return *index;
}

// Compares how a value is stored, not the exact kind: a date is stored as a real, so doubleValue()
// and setDouble() accept a date attribute, while integer() on it is fatal.
const AttributeDescription& ManagedObject::attributeChecked(std::string_view key,
                                                            StoredAs as) const {
  const auto& a = entity_->attributes()[indexOf(key)];
  bool isInteger = a.kind == AttributeKind::integer16 || a.kind == AttributeKind::integer64;
  bool isReal = a.kind == AttributeKind::doubleValue || a.kind == AttributeKind::date;
  bool isText = a.kind == AttributeKind::string;
  if ((isInteger && as != StoredAs::integer) || (isReal && as != StoredAs::real) ||
      (isText && as != StoredAs::text)) {
    fatalError("Attribute " + entity_->name() + "." + a.name + " used with the wrong kind");
  }
  return a;
}

// Makes no check of the kind, so it suits callers that handle attributes generically.
Value ManagedObject::value(std::string_view key) const {
  return values_[indexOf(key)];
}

std::optional<std::int64_t> ManagedObject::integer(std::string_view key) const {
  attributeChecked(key, StoredAs::integer);
  return values_[indexOf(key)].integerValue();
}

std::optional<std::uint64_t> ManagedObject::unsigned64(std::string_view key) const {
  attributeChecked(key, StoredAs::integer);
  return values_[indexOf(key)].unsigned64Value();
}

std::optional<double> ManagedObject::doubleValue(std::string_view key) const {
  attributeChecked(key, StoredAs::real);
  return values_[indexOf(key)].realValue();
}

// Null gives none; otherwise the real is the count that setDate() took from sinceReferenceDate.
std::optional<Date> ManagedObject::date(std::string_view key) const {
  attributeChecked(key, StoredAs::real);
  auto v = values_[indexOf(key)].realValue();
  if (!v) return std::nullopt;
  return Date{*v};
}

std::optional<std::string> ManagedObject::string(std::string_view key) const {
  attributeChecked(key, StoredAs::text);
  return values_[indexOf(key)].textValue();
}

void ManagedObject::setInteger(std::string_view key, std::int64_t value) {
  const auto& a = attributeChecked(key, StoredAs::integer);
  // A 16-bit attribute takes -32768 to 32767; 32768 is fatal here and is not cut down to fit.
  if (a.kind == AttributeKind::integer16 && (value < std::numeric_limits<std::int16_t>::min() ||
                                             value > std::numeric_limits<std::int16_t>::max())) {
    fatalError("Value out of range for 16-bit attribute " + a.name);
  }
  store(indexOf(key), Value::integer(value));
}

void ManagedObject::setUnsigned64(std::string_view key, std::uint64_t value) {
  const auto& a = attributeChecked(key, StoredAs::integer);
  // Refused for a 16-bit attribute whatever the size of the value: even 5 has to go through
  // setInteger().
  if (a.kind != AttributeKind::integer64) fatalError("Unsigned value for attribute " + a.name);
  store(indexOf(key), Value::unsigned64(value));
}

void ManagedObject::setDouble(std::string_view key, double value) {
  attributeChecked(key, StoredAs::real);
  store(indexOf(key), Value::real(value));
}

// An absent value becomes null, which is allowed for an optional attribute alone; setString()
// keeps the same rule.
void ManagedObject::setOptionalDouble(std::string_view key, std::optional<double> value) {
  const auto& a = attributeChecked(key, StoredAs::real);
  if (!value && !a.isOptional) fatalError("Absent value for required attribute " + a.name);
  store(indexOf(key), value ? Value::real(*value) : Value::null());
}

void ManagedObject::setDate(std::string_view key, Date value) {
  attributeChecked(key, StoredAs::real);
  store(indexOf(key), Value::real(value.sinceReferenceDate));
}

void ManagedObject::setString(std::string_view key, std::optional<std::string> value) {
  const auto& a = attributeChecked(key, StoredAs::text);
  if (!value && !a.isOptional) fatalError("Absent value for required attribute " + a.name);
  store(indexOf(key), value ? Value::text(std::move(*value)) : Value::null());
}

// The untyped way in, with the same rules as the typed setters. Null is settled first, because the
// checks by kind below take an absent value for a wrong type.
void ManagedObject::setValue(std::string_view key, const Value& value) {
  const auto& a = entity_->attributes()[indexOf(key)];
  if (value.isNull()) {
    if (!a.isOptional) fatalError("Absent value for required attribute " + a.name);
    store(indexOf(key), value);
    return;
  }
  switch (a.kind) {
    case AttributeKind::integer16:
    case AttributeKind::integer64:
      if (!value.integerValue()) fatalError("Non-integer value for attribute " + a.name);
      // Goes through setInteger() for its 16-bit range check; the other kinds have no range to
      // check and are stored below as given.
      setInteger(key, *value.integerValue());
      return;
    case AttributeKind::doubleValue:
    case AttributeKind::date:
      if (!value.realValue()) fatalError("Non-double value for attribute " + a.name);
      break;
    case AttributeKind::string:
      if (!value.textValue()) fatalError("Non-text value for attribute " + a.name);
      break;
  }
  store(indexOf(key), value);
}

// A write to a deleted object is dropped silently, though the setters have already checked key and
// kind by then. The new value is in place before the context is told, so the context can read it.
// Nothing is compared: setting the value already held counts as a change too.
void ManagedObject::store(std::size_t index, Value value) {
  if (isDeleted_) return;
  values_[index] = std::move(value);
  // An inserted object, or one already pending, is not announced again, so a run of setters need
  // not call the context each time. If the context is gone, the value changes in memory and nobody
  // is told. shared_from_this() needs the object to be owned by a shared_ptr.
  if (!isInserted_ && !isPendingUpdate_) {
    if (auto context = context_.lock()) context->objectDidChange(shared_from_this());
  }
}

}  // namespace platform
