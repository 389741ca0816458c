#pragma once

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/foundation/json_fwd.hpp"

namespace platform {

/// Raw bytes stored in user defaults.
using Data = std::vector<std::uint8_t>;

/// One value of user defaults. Its kind is part of the value and survives a trip through the file:
/// true is not 1, 1 (signed) is not 1u (unsigned), and neither is 1.0.
///
/// Constructors pick the kind from the C++ type: any signed integer gives `integer`, any unsigned
/// one `unsignedInteger`, a bool `boolean`, a string literal `string` (never `boolean`).
class DefaultsValue {
 public:
  using Array = std::vector<DefaultsValue>;
  using Dictionary = std::map<std::string, DefaultsValue>;
  using Storage = std::variant<bool, std::int64_t, std::uint64_t, double, std::string, Data, Date,
                               Array, Dictionary>;

  /// The kinds, in the order of `Storage`.
  enum class Kind {
    boolean,
    integer,
    unsignedInteger,
    real,
    string,
    data,
    date,
    array,
    dictionary
  };

  DefaultsValue() : storage_(false) {}
  DefaultsValue(bool value) : storage_(value) {}
  template <std::signed_integral T>
  DefaultsValue(T value) : storage_(static_cast<std::int64_t>(value)) {}
  template <std::unsigned_integral T>
  requires(!std::same_as<T, bool>) DefaultsValue(T value)
      : storage_(static_cast<std::uint64_t>(value)) {}
  DefaultsValue(double value) : storage_(value) {}
  DefaultsValue(std::string value) : storage_(std::move(value)) {}
  DefaultsValue(std::string_view value) : storage_(std::string(value)) {}
  DefaultsValue(const char* value) : storage_(std::string(value)) {}
  DefaultsValue(Data value) : storage_(std::move(value)) {}
  DefaultsValue(Date value) : storage_(value) {}
  DefaultsValue(Array value) : storage_(std::move(value)) {}
  DefaultsValue(Dictionary value) : storage_(std::move(value)) {}

  Kind kind() const { return static_cast<Kind>(storage_.index()); }
  const Storage& storage() const { return storage_; }

  /// The value when it has kind T, else nullptr; e.g. `value.getIf<std::uint64_t>()`.
  template <class T>
  const T* getIf() const {
    return std::get_if<T>(&storage_);
  }

  /// Typed reads: the value when it is of that kind, nothing otherwise (no conversions).
  std::optional<bool> boolValue() const { return copy<bool>(); }
  std::optional<std::int64_t> int64Value() const { return copy<std::int64_t>(); }
  std::optional<std::uint64_t> uint64Value() const { return copy<std::uint64_t>(); }
  std::optional<double> doubleValue() const { return copy<double>(); }
  std::optional<std::string> stringValue() const { return copy<std::string>(); }
  std::optional<Data> dataValue() const { return copy<Data>(); }
  std::optional<Date> dateValue() const { return copy<Date>(); }

  /// Any integer kind whose number fits: a signed 5 and an unsigned 5 both give 5.
  std::optional<std::int64_t> integerValue() const;
  std::optional<std::uint64_t> unsignedIntegerValue() const;

  bool operator==(const DefaultsValue& other) const;

  /// The tagged JSON form used in the defaults files: an object with a single member whose name is
  /// the kind ("bool", "int", "uint", "double", "string", "data" (base64), "date" (seconds since
  /// 2001-01-01), "array", "dict"). Non-finite doubles are written as "nan", "inf" or "-inf".
  json::Json toJson() const;
  /// The inverse of toJson(); json::DecodeError on anything else.
  static DefaultsValue fromJson(const json::Json& tagged);

 private:
  template <class T>
  std::optional<T> copy() const {
    if (const T* value = getIf<T>()) return *value;
    return std::nullopt;
  }

  Storage storage_;
};

/// Standard base64 (RFC 4648, with padding).
std::string base64Encode(const Data& bytes);
/// Strict decoding: wrong alphabet, length or padding give nothing.
std::optional<Data> base64Decode(std::string_view text);

}  // namespace platform
