#include "platform/foundation/json.hpp"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "platform/foundation/json_writer.hpp"

namespace platform::json {

namespace {

std::string kindName(const Json& value) {
  return value.type_name();
}

/// `value` for an error message: containers by their size, strings by a prefix; numbers,
/// booleans and null are short as they are.
std::string described(const Json& value) {
  switch (value.type()) {
    case Json::value_t::array:
      return "array of " + std::to_string(value.size()) + " elements";
    case Json::value_t::object:
      return "object of " + std::to_string(value.size()) + " members";
    case Json::value_t::string:
      return "string " + quotedPrefix(value.get_ref<const std::string&>());
    default:
      return kindName(value) + " " + value.dump();
  }
}

[[noreturn]] void wrongKind(const Json& value, std::string_view expected) {
  throw DecodeError("expected " + std::string(expected) + ", found " + described(value));
}

std::string tooDeep() {
  return "arrays and objects nested deeper than " + std::to_string(kMaxNestingDepth) + " levels";
}

/// nlohmann-json's message about malformed text, with the bytes it quotes cut short: "last
/// read: '...'" holds the whole token up to the fault (a string of megabytes, say), and a number
/// out of range is quoted whole.
std::string parseErrorMessage(const Json::exception& error) {
  std::string_view message = error.what();
  std::string bounded = "malformed JSON: ";
  constexpr std::string_view kLastRead = "; last read: '";
  if (const auto at = message.find(kLastRead); at != std::string_view::npos) {
    std::string_view token = message.substr(at + kLastRead.size());
    if (token.ends_with('\'')) token.remove_suffix(1);
    return bounded + std::string(message.substr(0, at)) + "; last read: " + quotedPrefix(token);
  }
  if (const auto quote = message.find('\''); quote != std::string_view::npos) {
    // "number overflow parsing '1111...'": the quoted text goes the same way.
    std::string_view quoted = message.substr(quote + 1);
    if (quoted.ends_with('\'')) quoted.remove_suffix(1);
    return bounded + std::string(message.substr(0, quote)) + quotedPrefix(quoted);
  }
  return bounded + std::string(message);
}

/// nlohmann-json's tree builder with the checks parse() adds: the nesting limit (before the
/// next level is read, so the deepest input costs no more than the limit), duplicate keys
/// (nlohmann-json keeps the last silently) and numbers too large for a double (it makes them
/// infinite). Not its parser with a callback: that one scans the enclosing container after every
/// object, so an array of a million objects took minutes.
class CheckedDomBuilder {
 public:
  explicit CheckedDomBuilder(Json& result) : dom_(result, /*allow_exceptions=*/true) {}

  bool null() { return dom_.null(); }
  bool boolean(bool value) { return dom_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return dom_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return dom_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const std::string& text) {
    if (!std::isfinite(value)) overflow_ = true;
    return dom_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return dom_.string(value); }
  bool binary(Json::binary_t& value) { return dom_.binary(value); }
  bool start_object(std::size_t size) {
    enter();
    openObjects_.emplace_back();
    return dom_.start_object(size);
  }
  bool key(Json::string_t& key) {
    if (!openObjects_.back().insert(key).second && duplicate_.empty()) duplicate_ = key;
    return dom_.key(key);
  }
  bool end_object() {
    openObjects_.pop_back();
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t size) {
    enter();
    return dom_.start_array(size);
  }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  template <class Exception>
  bool parse_error(std::size_t position, const std::string& token, const Exception& error) {
    return dom_.parse_error(position, token, error);
  }

  /// After a parse that read to the end: a duplicate key or an overflow is an error still.
  void throwIfRefused() const {
    if (!duplicate_.empty()) throw DecodeError("duplicate object key " + quotedPrefix(duplicate_));
    if (overflow_) throw DecodeError("number out of range");
  }

 private:
  void enter() {
    if (depth_ >= kMaxNestingDepth) throw DecodeError(tooDeep());
    ++depth_;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int depth_ = 0;                                   // containers open around the next value
  std::vector<std::set<std::string>> openObjects_;  // keys of each open object, innermost last
  std::string duplicate_;
  bool overflow_ = false;
};

/// Calls `body` and turns nlohmann-json's own exceptions into ours with context added.
template <class Body>
auto withKey(std::string_view key, Body body) {
  try {
    return body();
  } catch (const DecodeError& error) {
    throw DecodeError(quotedPrefix(key) + ": " + error.what());
  }
}

}  // namespace

std::string quotedPrefix(std::string_view text) {
  std::size_t cut = std::min(text.size(), kQuotedPrefixBytes);
  // Back up over at most three continuation bytes, so that no character is split.
  for (int i = 0; i < 3 && cut > 0 && cut < text.size() &&
                  (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80;
       ++i) {
    --cut;
  }
  Writer writer;
  writer.valueReplacingInvalidUtf8(text.substr(0, cut));
  std::string quoted = writer.take();
  if (cut < text.size()) quoted += "...";
  return quoted;
}

Json parse(std::string_view text) {
  Json value;
  CheckedDomBuilder builder(value);
  try {
    Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json,
                    /*strict=*/true, /*ignore_comments=*/false);
  } catch (const Json::exception& error) {
    throw DecodeError(parseErrorMessage(error));
  }
  builder.throwIfRefused();
  return value;
}

std::string dump(const Json& value, int indent) {
  Writer writer(indent);
  writer.tree(value);
  return writer.take();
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
    if (signedValue < 0)
      throw DecodeError("expected an unsigned integer, found " + described(value));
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
  if (found == members.end()) throw DecodeError("missing member " + quotedPrefix(key));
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
