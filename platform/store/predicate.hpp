#pragma once

// A typed predicate tree: TRUE, key == value, key IN (values), AND of predicates.
// It compiles to SQL in which every value is a bound parameter and every key has been checked
// against the entity, so no data ever becomes SQL text.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/managed_object_model.hpp"
#include "platform/store/store_error.hpp"
#include "platform/store/value.hpp"

namespace platform {

class Predicate {
 public:
  enum class Kind { alwaysTrue, equal, in, conjunction };

  static Predicate truePredicate();
  static Predicate equal(std::string key, Value value);
  static Predicate in(std::string key, std::vector<Value> values);
  static Predicate andPredicate(std::vector<Predicate> subpredicates);

  Kind kind() const { return kind_; }

  struct Compiled {
    std::string sql;            // e.g. "(\"routeInfo\" = ?)"
    std::vector<Value> values;  // bound in order
  };
  /// Compiles against an entity; a key the entity lacks is an error.
  Result<Compiled, StoreError> compile(const EntityDescription& entity) const;
  /// Whether `other` compiles to the same SQL (same keys and tree; values differ only in what
  /// is bound), so SQL compiled once serves both.
  bool hasSameShape(const Predicate& other) const;
  /// The values compile() binds, in the same order, appended to `out` (they point into this
  /// predicate).
  void appendBoundValues(std::vector<const Value*>& out) const;

 private:
  Predicate() = default;
  void compileInto(const EntityDescription& entity, Compiled& out,
                   std::optional<StoreError>& error) const;

  Kind kind_ = Kind::alwaysTrue;
  std::string key_;
  std::vector<Value> values_;
  std::vector<Predicate> subpredicates_;
};

struct SortDescriptor {
  /// "objectID" sorts by insertion order (the table's own key).
  static constexpr const char* kObjectID = "objectID";
  std::string key;
  bool ascending = true;
};

struct FetchRequest {
  std::string entityName;
  std::optional<Predicate> predicate;  // none: every object
  std::vector<SortDescriptor> sortDescriptors;
  std::optional<std::size_t> fetchLimit;  // none: no limit

  explicit FetchRequest(std::string entity) : entityName(std::move(entity)) {}
};

}  // namespace platform
