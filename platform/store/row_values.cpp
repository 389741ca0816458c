/*
 * Reads columns of the statement's current row, after checking that the reader fits the kind of
 * the attribute asked for.
 */
#include "platform/store/row_values.hpp"

#include "platform/foundation/fatal_error.hpp"

namespace platform {

std::optional<std::int64_t> RowValues::integer(std::size_t column) const {
  // A column past the asked attributes makes at() throw.
  const AttributeKind kind = kinds_.at(column);
  if (kind != AttributeKind::integer16 && kind != AttributeKind::integer64) {
    fatalError("A row column read as an integer is not one");
  }
  return statement_.columnIfInteger(static_cast<int>(column));
}

std::optional<double> RowValues::doubleValue(std::size_t column) const {
  const AttributeKind kind = kinds_.at(column);
  if (kind != AttributeKind::doubleValue && kind != AttributeKind::date) {
    fatalError("A row column read as a double is not one");
  }
  // A number stored as an integer is accepted too: 3 reads as 3.0.
  return statement_.columnIfNumber(static_cast<int>(column));
}

}  // namespace platform
