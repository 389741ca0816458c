#pragma once

// Records of the private cloud database: a type, a name unique within its zone, typed fields
// and what the server keeps about each save.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>

#include "platform/foundation/date.hpp"
#include "platform/foundation/json.hpp"

namespace platform {

/// The zone mirrored stores keep their records in.
inline constexpr const char* kMirrorZone = "mirror";

/// A field value keeps its kind through the server ("typed JSON"), so 1 and 1.0 stay apart.
struct CloudDate {
  Date date;
  bool operator==(const CloudDate&) const = default;
};
using CloudFieldValue = std::variant<std::monostate, std::int64_t, double, std::string, CloudDate>;
using CloudFields = std::map<std::string, CloudFieldValue>;

/// {"name": {"int": 3}, "other": {"double": 1.5}, "s": {"string": "x"}, "d": {"date": 1.0},
///  "absent": {"null": true}}.
json::Json encodeFields(const CloudFields& fields);
/// Throws json::DecodeError on a malformed object.
CloudFields decodeFields(const json::Json& object);
/// The fields of `object` that decode, leaving out the others (none when it is no object).
CloudFields decodeReadableFields(const json::Json& object);

struct CloudRecord {
  std::string recordType;  // e.g. "CD_RouteInfo"
  std::string recordName;
  std::string zone = kMirrorZone;
  CloudFields fields;
  Date creationDate;      // when the record was first saved
  Date modificationDate;  // the saving install's time of the change (last writer wins by it)
  std::string changeTag;  // changes with every save on the server; empty before the first
  std::string modifiedByDevice;
  bool deleted = false;             // a tombstone: the record was deleted
  std::int64_t changeSequence = 0;  // the owner's change counter at this save
};

}  // namespace platform
