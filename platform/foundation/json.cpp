#include "platform/foundation/json.hpp"

#include <cmath>
#include <set>
#include <vector>

namespace platform::json {

namespace {

std::string kindName(const Json& value) {
  return value.type_name();
}

[[noreturn]] void wrongKind(const Json& value, std::string_view expected) {
  throw DecodeError("expected " + std::string(expected) + ", found " + kindName(value) + " " +
                    value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

/// Rejects what nlohmann-json would write silently (non-finite numbers as null).
void checkEncodable(const Json& value) {
  switch (value.type()) {
    case Json::value_t::number_float:
      if (!std::isfinite(value.get<double>()))
        throw EncodeError("a non-finite number has no JSON form");
      break;
    case Json::value_t::array:
      for (const Json& element : value) checkEncodable(element);
      break;
    case Json::value_t::object:
      for (const auto& [key, element] : value.items()) checkEncodable(element);
      break;
    default:
      break;
  }
}

/// Calls `body` and turns nlohmann-json's own exceptions into ours with context added.
template <class Body>
auto withKey(std::string_view key, Body body) {
  try {
    return body();
  } catch (const DecodeError& error) {
    throw DecodeError("\"" + std::string(key) + "\": " + error.what());
  }
}

}  // namespace

Json parse(std::string_view text) {
  // One set of keys per open object, to refuse duplicates (nlohmann-json keeps the last silently).
  std::vector<std::set<std::string>> openObjects;
  std::string duplicate;
  bool overflow = false;  // a number too large for a double (nlohmann-json makes it infinite)
  auto callback = [&](int /*depth*/, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        openObjects.emplace_back();
        break;
      case Json::parse_event_t::object_end:
        openObjects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!openObjects.back().insert(parsed.get<std::string>()).second && duplicate.empty()) {
          duplicate = parsed.get<std::string>();
        }
        break;
      case Json::parse_event_t::value:
        if (parsed.is_number_float() && !std::isfinite(parsed.get<double>())) overflow = true;
        break;
      default:
        break;
    }
    return true;
  };
  Json value;
  try {
    value = Json::parse(text.begin(), text.end(), callback, /*allow_exceptions=*/true,
                        /*ignore_comments=*/false);
  } catch (const Json::exception& error) {
    throw DecodeError(std::string("malformed JSON: ") + error.what());
  }
  if (!duplicate.empty()) throw DecodeError("duplicate object key \"" + duplicate + "\"");
  if (overflow) throw DecodeError("number out of range");
  return value;
}

std::string dump(const Json& value, int indent) {
  checkEncodable(value);
  try {
    return value.dump(indent);  // strict error handler: invalid UTF-8 throws
  } catch (const Json::exception& error) {
    throw EncodeError(std::string("cannot write JSON: ") + error.what());
  }
}

bool getBool(const Json& value) {
  if (!value.is_boolean()) wrongKind(value, "a boolean");
  return value.get<bool>();
}

std::int64_t getInt64(const Json& value) {
  if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
  if (value.is_number_unsigned()) {
    const auto unsignedValue = value.get<std::uint64_t>();
    if (unsignedValue > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      throw DecodeError("integer " + std::to_string(unsignedValue) + " is out of range");
    }
    return static_cast<std::int64_t>(unsignedValue);
  }
  wrongKind(value, "an integer");
}

std::uint64_t getUInt64(const Json& value) {
  if (value.is_number_unsigned()) return value.get<std::uint64_t>();
  if (value.is_number_integer()) {
    const auto signedValue = value.get<std::int64_t>();
    if (signedValue < 0) throw DecodeError("expected an unsigned integer, found " + value.dump());
    return static_cast<std::uint64_t>(signedValue);
  }
  wrongKind(value, "an unsigned integer");
}

double getDouble(const Json& value) {
  if (value.is_number_float()) return value.get<double>();
  // 3 is a fine double; 2^53 + 1 is not, since it would come back as another number.
  if (value.is_number_unsigned()) {
    const auto integer = value.get<std::uint64_t>();
    const double converted = static_cast<double>(integer);
    if (converted < 18446744073709551616.0 && static_cast<std::uint64_t>(converted) == integer) {
      return converted;
    }
    throw DecodeError("integer " + value.dump() + " has no exact double");
  }
  if (value.is_number_integer()) {
    const auto integer = value.get<std::int64_t>();
    const double converted = static_cast<double>(integer);
    if (converted >= -9223372036854775808.0 && converted < 9223372036854775808.0 &&
        static_cast<std::int64_t>(converted) == integer) {
      return converted;
    }
    throw DecodeError("integer " + value.dump() + " has no exact double");
  }
  wrongKind(value, "a number");
}

std::string getString(const Json& value) {
  if (!value.is_string()) wrongKind(value, "a string");
  return value.get<std::string>();
}

const Json::array_t& getArray(const Json& value) {
  if (!value.is_array()) wrongKind(value, "an array");
  return value.get_ref<const Json::array_t&>();
}

const Json::object_t& getObject(const Json& value) {
  if (!value.is_object()) wrongKind(value, "an object");
  return value.get_ref<const Json::object_t&>();
}

const Json& member(const Json& object, std::string_view key) {
  const auto& members = getObject(object);
  const auto found = members.find(std::string(key));
  if (found == members.end()) throw DecodeError("missing member \"" + std::string(key) + "\"");
  return found->second;
}

const Json* optionalMember(const Json& object, std::string_view key) {
  const auto& members = getObject(object);
  const auto found = members.find(std::string(key));
  if (found == members.end() || found->second.is_null()) return nullptr;
  return &found->second;
}

bool getBool(const Json& object, std::string_view key) {
  return withKey(key, [&] { return getBool(member(object, key)); });
}
std::int64_t getInt64(const Json& object, std::string_view key) {
  return withKey(key, [&] { return getInt64(member(object, key)); });
}
std::uint64_t getUInt64(const Json& object, std::string_view key) {
  return withKey(key, [&] { return getUInt64(member(object, key)); });
}
double getDouble(const Json& object, std::string_view key) {
  return withKey(key, [&] { return getDouble(member(object, key)); });
}
std::string getString(const Json& object, std::string_view key) {
  return withKey(key, [&] { return getString(member(object, key)); });
}

}  // namespace platform::json
