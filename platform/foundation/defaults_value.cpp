/*
 * Turns a DefaultsValue into tagged JSON and back, with the base64 codec, integer reads and
 * equality that go with it. toJson visits the stored variant and recurses into containers;
 * fromJson checks the single tag, reads the payload for it and lets the converting constructors
 * set the kind again. Tags and special texts are spelled out in both directions, so a change to
 * one side needs the same change on the other. base64Decode reports bad text by returning nothing,
 * which fromJson turns into a DecodeError.
 */
#include "platform/foundation/defaults_value.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/foundation/json.hpp"

namespace platform {

namespace {

// A character's index is its 6-bit value, so this order must agree with the offsets in
// base64Digit: 'a' is at 26 in both.
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Gives -1 for any character outside the alphabet, '=' included; base64Decode handles valid
// padding before it asks here.
int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// JSON numbers cannot express NaN or infinities, so these become texts that decodeDouble
// recognises; finite values stay numbers.
json::Json encodeDouble(double value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return value;
}

double decodeDouble(const json::Json& value) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (text == "inf") return std::numeric_limits<double>::infinity();
    if (text == "-inf") return -std::numeric_limits<double>::infinity();
    throw json::DecodeError("unknown double text " + json::quotedPrefix(text));
  }
  return json::getDouble(value);
}

}  // namespace

std::string base64Encode(const Data& bytes) {
  std::string text;
  // Rounds up to whole groups of three bytes, four characters each: 4 bytes give (4 + 2) / 3 * 4 =
  // 8.
  text.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    // Absent bytes count as zero bits. The single byte 0x4D gives 0x4D0000, whose first two digits
    // are 19 and 16, hence "TQ==".
    const std::uint32_t chunk = (std::uint32_t{bytes[i]} << 16) |
                                (left > 1 ? std::uint32_t{bytes[i + 1]} << 8 : 0) |
                                (left > 2 ? std::uint32_t{bytes[i + 2]} : 0);
    text.push_back(kBase64Alphabet[(chunk >> 18) & 63]);
    text.push_back(kBase64Alphabet[(chunk >> 12) & 63]);
    text.push_back(left > 1 ? kBase64Alphabet[(chunk >> 6) & 63] : '=');
    text.push_back(left > 2 ? kBase64Alphabet[chunk & 63] : '=');
  }
  return text;
}

std::optional<Data> base64Decode(std::string_view text) {
  // Empty text passes this check, skips the loop and decodes to empty bytes, which differs from
  // nothing.
  if (text.size() % 4 != 0) return std::nullopt;
  Data bytes;
  bytes.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int digits[4];
    int padding = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the last two places of the final group; elsewhere '=' falls through
      // to base64Digit and is rejected.
      if (c == '=' && last && k >= 2) {
        digits[k] = 0;
        ++padding;
        continue;
      }
      if (padding > 0) return std::nullopt;  // a digit after padding
      digits[k] = base64Digit(c);
      if (digits[k] < 0) return std::nullopt;
    }
    // "TQ==" gives 0x4D0000 and passes the check below as the byte 0x4D; "TR==" gives 0x4D1000 and
    // is refused for its stray bits.
    const std::uint32_t chunk = (std::uint32_t(digits[0]) << 18) |
                                (std::uint32_t(digits[1]) << 12) | (std::uint32_t(digits[2]) << 6) |
                                std::uint32_t(digits[3]);
    // Bits under the padding must be zero, or two texts would decode to the same bytes.
    if ((padding == 1 && (chunk & 0xFF) != 0) || (padding == 2 && (chunk & 0xFFFF) != 0)) {
      return std::nullopt;
    }
    bytes.push_back(static_cast<std::uint8_t>(chunk >> 16));
    if (padding < 2) bytes.push_back(static_cast<std::uint8_t>(chunk >> 8));
    if (padding < 1) bytes.push_back(static_cast<std::uint8_t>(chunk));
  }
  return bytes;
}

std::optional<std::int64_t> DefaultsValue::integerValue() const {
  if (const auto* value = getIf<std::int64_t>()) return *value;
  if (const auto* value = getIf<std::uint64_t>()) {
    // The bound is tested before the cast, so 2^63 and above give nothing instead of a negative
    // number.
    if (*value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(*value);
    }
  }
  return std::nullopt;
}

std::optional<std::uint64_t> DefaultsValue::unsignedIntegerValue() const {
  if (const auto* value = getIf<std::uint64_t>()) return *value;
  // Negative numbers have no unsigned counterpart and give nothing; without the sign test, -1
  // would become 2^64 - 1.
  if (const auto* value = getIf<std::int64_t>(); value && *value >= 0) {
    return static_cast<std::uint64_t>(*value);
  }
  return std::nullopt;
}

bool DefaultsValue::operator==(const DefaultsValue& other) const {
  // Must come first: the double branch dereferences the other side's getIf, which is null when the
  // kinds differ.
  if (storage_.index() != other.storage_.index()) return false;
  // Bitwise for doubles, so that a stored NaN equals itself and 0.0 differs from -0.0.
  if (const auto* value = getIf<double>()) {
    const double otherValue = *other.getIf<double>();
    return std::memcmp(value, &otherValue, sizeof(double)) == 0;
  }
  // Arrays and dictionaries compare their elements with this operator again, so the bitwise rule
  // for doubles also holds inside them.
  return storage_ == other.storage_;
}

json::Json DefaultsValue::toJson() const {
  using json::Json;
  return std::visit(
      [](const auto& value) -> Json {
        using T = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<T, bool>) {
          return Json{{"bool", value}};
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return Json{{"int", value}};
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          return Json{{"uint", value}};
        } else if constexpr (std::is_same_v<T, double>) {
          return Json{{"double", encodeDouble(value)}};
        } else if constexpr (std::is_same_v<T, std::string>) {
          return Json{{"string", value}};
        } else if constexpr (std::is_same_v<T, Data>) {
          return Json{{"data", base64Encode(value)}};
        } else if constexpr (std::is_same_v<T, Date>) {
          return Json{{"date", encodeDouble(value.sinceReferenceDate)}};
        } else if constexpr (std::is_same_v<T, Array>) {
          // Created as an array up front, so an empty Array is still written as an array.
          Json elements = Json::array();
          for (const DefaultsValue& element : value) elements.push_back(element.toJson());
          return Json{{"array", std::move(elements)}};
        } else {
          // The final else takes whatever the tests above did not match, today only Dictionary; a
          // new alternative in Storage needs its own branch before it.
          Json members = Json::object();
          for (const auto& [key, element] : value) members[key] = element.toJson();
          return Json{{"dict", std::move(members)}};
        }
      },
      storage_);
}

DefaultsValue DefaultsValue::fromJson(const json::Json& tagged) {
  const auto& object = json::getObject(tagged);
  // Also keeps the begin() below from being dereferenced on an empty object.
  if (object.size() != 1) throw json::DecodeError("a defaults value has exactly one kind tag");
  const auto& [tag, value] = *object.begin();
  if (tag == "bool") return json::getBool(value);
  if (tag == "int") return json::getInt64(value);
  if (tag == "uint") return json::getUInt64(value);
  if (tag == "double") return decodeDouble(value);
  if (tag == "string") return json::getString(value);
  if (tag == "data") {
    auto bytes = base64Decode(json::getString(value));
    if (!bytes) throw json::DecodeError("invalid base64 data");
    // Moves the bytes out of the optional into the result, which saves copying the buffer.
    return std::move(*bytes);
  }
  if (tag == "date") return Date{decodeDouble(value)};
  if (tag == "array") {
    Array elements;
    // Each element carries its own tag, and one bad element throws out of the whole decode, so no
    // partial array is returned.
    for (const auto& element : json::getArray(value)) elements.push_back(fromJson(element));
    return elements;
  }
  if (tag == "dict") {
    Dictionary members;
    for (const auto& [key, element] : json::getObject(value))
      members.emplace(key, fromJson(element));
    return members;
  }
  throw json::DecodeError("unknown defaults kind " + json::quotedPrefix(tag));
}

}  // namespace platform
