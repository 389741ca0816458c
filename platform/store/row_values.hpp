#pragma once

// RowValues: the columns of one row of a bulk read (ManagedObjectContext::readRows()), read
// the way a fetched object reads them, without making the object.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/store/managed_object_model.hpp"
#include "platform/store/statement.hpp"

namespace platform {

class RowValues {
 public:
  /// The row the statement stands on; `kinds` are the asked attributes' kinds, in order.
  RowValues(const Statement& statement, std::vector<AttributeKind> kinds)
      : statement_(statement), kinds_(std::move(kinds)) {}

  // Column i is the i-th attribute asked for. A stored value of another type reads as absent,
  // as in ManagedObject; a reader of the wrong kind stops the program.
  /// An integer16 or integer64 attribute.
  std::optional<std::int64_t> integer(std::size_t column) const;
  /// A double or date attribute (a date as seconds since 2001-01-01).
  std::optional<double> doubleValue(std::size_t column) const;

 private:
  const Statement& statement_;
  const std::vector<AttributeKind> kinds_;
};

}  // namespace platform
