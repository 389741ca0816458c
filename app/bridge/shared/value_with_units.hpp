#pragma once

#include <string>

#include "platform/foundation/json.hpp"
#include "platform/foundation/json_writer.hpp"

namespace korvane {

/// A number already formatted for display ("2,3"), and the unit shown beside it ("km").
/// JSON: {"formatted": text, "units": text}.
struct ValueWithUnits {
  std::string formatted;
  std::string units;

  platform::json::Json toJson() const;
  void writeJson(platform::json::Writer& writer) const;
  static ValueWithUnits fromJson(const platform::json::Json& json);
  /// Both texts, by canonical equivalence.
  bool operator==(const ValueWithUnits& other) const;
};

}  // namespace korvane
