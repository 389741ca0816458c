#pragma once

// One stored object: an entity's attribute values and, once it is in the store, its objectID.
//
// States: new (inserted into a context, no objectID until the context writes it), stored
// (fetched, or new after its context wrote it), deleted (deleteObject()). A changed stored
// object is registered with its context, which writes it on the next fetch or save.
// Invariant: an object is used on its context's thread (inside performAndWait for a background
// context); it holds its context weakly, and an object whose context is gone only keeps values.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/store/managed_object_model.hpp"
#include "platform/store/value.hpp"

namespace platform {

class ManagedObjectContext;

class ManagedObject : public std::enable_shared_from_this<ManagedObject> {
 public:
  ManagedObject(std::shared_ptr<const EntityDescription> entity, std::vector<Value> values,
                std::optional<std::int64_t> objectID, std::weak_ptr<ManagedObjectContext> context);

  const EntityDescription& entity() const { return *entity_; }
  const std::string& entityName() const { return entity_->name(); }
  /// The row's key in its table; none for an object not yet written.
  std::optional<std::int64_t> objectID() const { return objectID_; }
  bool isInserted() const { return isInserted_; }
  bool isDeleted() const { return isDeleted_; }

  // Readers; a key the entity lacks or a reader of the wrong kind stops the program.
  Value value(std::string_view key) const;
  std::optional<std::int64_t> integer(std::string_view key) const;
  std::optional<std::uint64_t> unsigned64(std::string_view key) const;
  std::optional<double> doubleValue(std::string_view key) const;
  std::optional<Date> date(std::string_view key) const;
  std::optional<std::string> string(std::string_view key) const;

  // Writers take exact types: the deleted templates stop silent conversions.
  void setInteger(std::string_view key, std::int64_t value);
  template <typename T>
  void setInteger(std::string_view key, T value) = delete;
  void setUnsigned64(std::string_view key, std::uint64_t value);
  template <typename T>
  void setUnsigned64(std::string_view key, T value) = delete;
  void setDouble(std::string_view key, double value);
  template <typename T>
  void setDouble(std::string_view key, T value) = delete;
  void setOptionalDouble(std::string_view key, std::optional<double> value);
  void setDate(std::string_view key, Date value);
  void setString(std::string_view key, std::optional<std::string> value);
  /// Sets any value of the attribute's kind (absent only for optional attributes).
  void setValue(std::string_view key, const Value& value);

  const std::vector<Value>& values() const { return values_; }

 private:
  friend class ManagedObjectContext;
  std::size_t indexOf(std::string_view key) const;
  /// How an accessor reads or writes a value; an attribute of another kind is a programming error.
  enum class StoredAs { integer, real, text };
  const AttributeDescription& attributeChecked(std::string_view key, StoredAs as) const;
  void store(std::size_t index, Value value);

  std::shared_ptr<const EntityDescription> entity_;
  std::vector<Value> values_;  // one per attribute, in the entity's order
  std::optional<std::int64_t> objectID_;
  std::weak_ptr<ManagedObjectContext> context_;
  bool isInserted_ = false;  // new in its context, not yet written
  bool isDeleted_ = false;
  bool isPendingUpdate_ = false;  // registered with the context as changed
};

}  // namespace platform
