/*
 * Builds predicate trees and turns them into one SQL condition plus the values to bind to its
 * marks. compile() walks the tree through compileInto(), which appends text and values to a shared
 * result and gives up at the first unknown key. hasSameShape() and appendBoundValues() walk the
 * same tree without making SQL, so that compiled text can serve another predicate's values. The
 * three walks must agree on which nodes write a mark, and in what order.
 */
#include "platform/store/predicate.hpp"

#include "platform/store/database.hpp"

namespace platform {

Predicate Predicate::truePredicate() {
  return Predicate();
}

Predicate Predicate::equal(std::string key, Value value) {
  Predicate p;
  p.kind_ = Kind::equal;
  p.key_ = std::move(key);
  // Exactly one value is stored, null or not, which is what lets the walks below call front()
  // unchecked.
  p.values_.push_back(std::move(value));
  return p;
}

Predicate Predicate::in(std::string key, std::vector<Value> values) {
  Predicate p;
  p.kind_ = Kind::in;
  p.key_ = std::move(key);
  p.values_ = std::move(values);
  return p;
}

Predicate Predicate::andPredicate(std::vector<Predicate> subpredicates) {
  Predicate p;
  p.kind_ = Kind::conjunction;
  p.subpredicates_ = std::move(subpredicates);
  return p;
}

Result<Predicate::Compiled, StoreError> Predicate::compile(const EntityDescription& entity) const {
  Compiled out;
  std::optional<StoreError> error;
  compileInto(entity, out, error);
  // The text gathered before an error is dropped, so a caller never sees half a condition.
  if (error) return *error;
  return out;
}

bool Predicate::hasSameShape(const Predicate& other) const {
  if (kind_ != other.kind_ || key_ != other.key_) return false;
  switch (kind_) {
    case Kind::alwaysTrue:
      return true;
    case Kind::equal:  // an absent value compiles to IS NULL
      return values_.front().isNull() == other.values_.front().isNull();
    case Kind::in:
      // Each value writes its own mark, so lists of two and three values need different SQL.
      return values_.size() == other.values_.size();
    case Kind::conjunction:
      if (subpredicates_.size() != other.subpredicates_.size()) return false;
      // Compared in order: the same parts the other way round give other text and another binding
      // order.
      for (std::size_t i = 0; i < subpredicates_.size(); ++i) {
        if (!subpredicates_[i].hasSameShape(other.subpredicates_[i])) return false;
      }
      return true;
  }
  return false;
}

void Predicate::appendBoundValues(std::vector<const Value*>& out) const {
  switch (kind_) {
    case Kind::alwaysTrue:
      return;
    case Kind::equal:
      // A null wrote no mark, so listing it here would shift every later value by one.
      if (!values_.front().isNull()) out.push_back(&values_.front());
      return;
    case Kind::in:
      for (const auto& v : values_) out.push_back(&v);
      return;
    case Kind::conjunction:
      for (const auto& p : subpredicates_) p.appendBoundValues(out);
      return;
  }
}

void Predicate::compileInto(const EntityDescription& entity, Compiled& out,
                            std::optional<StoreError>& error) const {
  // After a sibling's failure nothing more is appended, and the first error is the one reported.
  if (error) return;
  auto column = [&]() -> std::optional<std::string> {
    // The key becomes part of the SQL text, so it must be objectID or an attribute of the entity
    // before it is quoted.
    if (key_ == SortDescriptor::kObjectID || entity.attribute(key_)) return quoteIdentifier(key_);
    StoreError e;
    e.code = StoreError::Code::unknownEntity;
    e.description = "Entity " + entity.name() + " has no attribute " + key_;
    error = e;
    return std::nullopt;
  };
  switch (kind_) {
    case Kind::alwaysTrue:
      out.sql += "1";
      return;
    case Kind::equal: {
      auto c = column();
      if (!c) return;
      if (values_.front().isNull()) {
        out.sql += "(" + *c + " IS NULL)";
      } else {
        out.sql += "(" + *c + " = ?)";
        out.values.push_back(values_.front());
      }
      return;
    }
    case Kind::in: {
      auto c = column();
      if (!c) return;
      if (values_.empty()) {
        out.sql += "0";  // IN of nothing matches nothing
        return;
      }
      // Three values give ("key" IN (?,?,?)), with the values pushed in the order of the marks.
      out.sql += "(" + *c + " IN (";
      for (std::size_t i = 0; i < values_.size(); ++i) {
        out.sql += i ? ",?" : "?";
        out.values.push_back(values_[i]);
      }
      out.sql += "))";
      return;
    }
    case Kind::conjunction: {
      // An AND of nothing holds for every row; empty parentheses would not parse.
      if (subpredicates_.empty()) {
        out.sql += "1";
        return;
      }
      out.sql += "(";
      for (std::size_t i = 0; i < subpredicates_.size(); ++i) {
        if (i) out.sql += " AND ";
        subpredicates_[i].compileInto(entity, out, error);
      }
      out.sql += ")";
      return;
    }
  }
}

}  // namespace platform
