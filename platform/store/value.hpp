#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace platform {

/// One stored value: absent (NULL), a signed 64-bit integer, a double or a text. Values are
/// built only through the named factories, so the kind is always chosen on purpose.
/// An unsigned 64-bit integer is kept as the signed integer with the same bits.
class Value {
 public:
  using Storage = std::variant<std::monostate, std::int64_t, double, std::string>;

  Value() = default;  // absent

  static Value null() { return Value(); }
  static Value integer(std::int64_t v) { return Value(Storage(v)); }
  static Value unsigned64(std::uint64_t v) {
    return Value(Storage(std::bit_cast<std::int64_t>(v)));
  }
  static Value real(double v) { return Value(Storage(v)); }
  static Value text(std::string v) { return Value(Storage(std::move(v))); }

  bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
  std::optional<std::int64_t> integerValue() const {
    if (auto* v = std::get_if<std::int64_t>(&storage_)) return *v;
    return std::nullopt;
  }
  std::optional<std::uint64_t> unsigned64Value() const {
    if (auto* v = std::get_if<std::int64_t>(&storage_)) return std::bit_cast<std::uint64_t>(*v);
    return std::nullopt;
  }
  std::optional<double> realValue() const {
    if (auto* v = std::get_if<double>(&storage_)) return *v;
    return std::nullopt;
  }
  std::optional<std::string> textValue() const {
    if (auto* v = std::get_if<std::string>(&storage_)) return *v;
    return std::nullopt;
  }
  const Storage& storage() const { return storage_; }

  bool operator==(const Value&) const = default;

 private:
  explicit Value(Storage s) : storage_(std::move(s)) {}
  Storage storage_;
};

}  // namespace platform
