#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/foundation/json_fwd.hpp"

/// The one way the project reads and writes JSON: a strict layer over nlohmann-json.
///
/// nlohmann-json converts silently where a payload is wrong (1.5 read as an integer gives 1, -1
/// read as unsigned wraps, NaN is written as null). Here every such case is an error instead:
///  - parse(): malformed text, invalid UTF-8 and duplicate object keys throw DecodeError;
///  - the getters: a value of another kind throws DecodeError (a fraction or an out-of-range number
///    where an integer is due, a negative number where an unsigned one is due, a number where a
///    string is due, ...). An integer is accepted where a double is due only when it is exact;
///  - dump(): NaN, infinity and invalid UTF-8 anywhere in the tree throw EncodeError;
///  - arrays and objects nested deeper than kMaxNestingDepth are an error both ways, so no reader
///    and no walk over a parsed value (dump, the getters' messages, callers' own recursion) can run
///    out of stack on a hostile file;
///  - error messages quote at most a short prefix of a value (quotedPrefix), never the whole of it.
namespace platform::json {

/// The input is not the JSON the reader expects; the message says where and why.
class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The value cannot be written as JSON (non-finite number, invalid UTF-8).
class EncodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Deepest nesting of arrays and objects that parse() reads and dump() writes: the outermost
/// container is level 1. Settings, payloads and requests nest a handful of levels.
inline constexpr int kMaxNestingDepth = 256;

/// Bytes of a value that an error message quotes at most.
inline constexpr std::size_t kQuotedPrefixBytes = 40;

/// `text` as an error message quotes it: its first kQuotedPrefixBytes at most (cut between
/// characters), JSON-escaped in double quotes (invalid UTF-8 shown as U+FFFD), with "..." after
/// the closing quote when it was cut.
std::string quotedPrefix(std::string_view text);

Json parse(std::string_view text);

/// Compact text by default; `indent` >= 0 pretty-prints with that many blanks. Written through
/// json::Writer (json_writer.hpp), which holds the number and string rules: code that writes a
/// value member by member with it gets these very bytes.
std::string dump(const Json& value, int indent = -1);

bool getBool(const Json& value);
std::int64_t getInt64(const Json& value);
std::uint64_t getUInt64(const Json& value);
double getDouble(const Json& value);
std::string getString(const Json& value);
const Json::array_t& getArray(const Json& value);
const Json::object_t& getObject(const Json& value);

/// An integer of type T, range-checked (e.g. getInteger<std::int16_t>).
template <std::integral T>
requires(!std::same_as<T, bool>) T getInteger(const Json& value) {
  if constexpr (std::is_signed_v<T>) {
    const std::int64_t wide = getInt64(value);
    if (wide < std::numeric_limits<T>::min() || wide > std::numeric_limits<T>::max()) {
      throw DecodeError("integer " + std::to_string(wide) + " is out of range");
    }
    return static_cast<T>(wide);
  } else {
    const std::uint64_t wide = getUInt64(value);
    if (wide > std::numeric_limits<T>::max()) {
      throw DecodeError("integer " + std::to_string(wide) + " is out of range");
    }
    return static_cast<T>(wide);
  }
}

/// The member `key` of an object; DecodeError when `object` is no object or lacks the key.
const Json& member(const Json& object, std::string_view key);

/// The member `key` of an object, or nullptr when it is absent or null.
const Json* optionalMember(const Json& object, std::string_view key);

/// Member getters: the same rules, with the key named in the error message.
bool getBool(const Json& object, std::string_view key);
std::int64_t getInt64(const Json& object, std::string_view key);
std::uint64_t getUInt64(const Json& object, std::string_view key);
double getDouble(const Json& object, std::string_view key);
std::string getString(const Json& object, std::string_view key);

}  // namespace platform::json
