/*
 * Turns a record's fields into typed JSON and back. Each value becomes an object with one member
 * whose key names its kind, and decodeField picks the variant alternative by that key. Both
 * decoders go through it: an error ends decodeFields, while decodeReadableFields drops just the
 * field concerned.
 */
#include "platform/cloud/cloud_record.hpp"

#include <cmath>

namespace platform {

json::Json encodeFields(const CloudFields& fields) {
  json::Json object = json::Json::object();
  for (const auto& [name, value] : fields) {
    json::Json typed = json::Json::object();
    // Exactly one branch matches, giving the single member decodeField demands; an alternative
    // without a branch would be written as {} and refused on reading.
    std::visit(
        [&typed](const auto& v) {
          using T = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<T, std::monostate>) typed["null"] = true;
          if constexpr (std::is_same_v<T, std::int64_t>) typed["int"] = v;
          if constexpr (std::is_same_v<T, double>) {
            // The store keeps no NaN or infinity (SQLite turns them into NULL); neither does this.
            if (std::isfinite(v)) {
              typed["double"] = v;
            } else {
              // So a NaN comes back as std::monostate, no longer a double.
              typed["null"] = true;
            }
          }
          if constexpr (std::is_same_v<T, std::string>) typed["string"] = v;
          if constexpr (std::is_same_v<T, CloudDate>) typed["date"] = v.date.sinceReferenceDate;
        },
        value);
    object[name] = std::move(typed);
  }
  return object;
}

namespace {

CloudFieldValue decodeField(const std::string& name, const json::Json& typed) {
  const auto& members = json::getObject(typed);
  // Must precede begin(): an empty object has no first member to bind.
  if (members.size() != 1) throw json::DecodeError("A field holds one typed value: " + name);
  const auto& [kind, value] = *members.begin();
  if (kind == "null") return std::monostate{};
  if (kind == "int") return json::getInt64(value);
  if (kind == "double") return json::getDouble(value);
  if (kind == "string") return json::getString(value);
  if (kind == "date") return CloudDate{Date{json::getDouble(value)}};
  throw json::DecodeError("Unknown field kind " + kind + " of " + name);
}

}  // namespace

CloudFields decodeFields(const json::Json& object) {
  CloudFields fields;
  for (const auto& [name, typed] : json::getObject(object)) fields[name] = decodeField(name, typed);
  return fields;
}

CloudFields decodeReadableFields(const json::Json& object) {
  CloudFields fields;
  // Tested here because getObject below runs outside the try.
  if (!object.is_object()) return fields;
  for (const auto& [name, typed] : json::getObject(object)) {
    try {
      // The right side is evaluated first (since C++17), so a throw leaves no empty entry under
      // this name.
      fields[name] = decodeField(name, typed);
    } catch (const json::DecodeError&) {
      // left out: the caller knows the record as a whole could not be read
    }
  }
  return fields;
}

}  // namespace platform
