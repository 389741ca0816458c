#pragma once

// What the values of an arriving record may be beyond their kinds: the bounds of what the app
// can hold, which it names for the attributes that have them (a latitude within ±90 degrees, a
// name of the editor's length). A record that arrives outside them does not fit and is set
// aside; a text longer than its attribute allows is cut, so the rest of the record is kept.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/store/managed_object_model.hpp"
#include "platform/store/value.hpp"

namespace platform {

struct AttributeLimit {
  std::string entity;
  std::string attribute;
  std::optional<double> minimum;         // a number below: the record does not fit
  std::optional<double> maximum;         // a number above: the record does not fit
  std::optional<std::size_t> maxLength;  // in UTF-16 units; a longer text is cut
};

/// Holds `values` (an object of `entity`, in attribute order) to `limits`: cuts long texts, and
/// answers why the object does not fit when a number is out of bounds (none when it fits).
std::optional<std::string> applyLimits(const EntityDescription& entity, std::vector<Value>& values,
                                       const std::vector<AttributeLimit>& limits);

}  // namespace platform
