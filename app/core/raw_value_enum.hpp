#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace korvane {

/// The cases of an enumeration whose raw values are stored (settings keep their raw value) and
/// whose case names are shown to services (analytics texts). Specialise with
///   static constexpr std::array<std::pair<E, std::string_view>, N> cases = {...};
/// listing every case with its name, in declaration order.
template <class E>
struct EnumCases;

template <class E>
concept RawValueEnum = std::is_enum_v<E> && requires {
  EnumCases<E>::cases;
};

template <RawValueEnum E>
constexpr std::int64_t rawValue(E value) {
  return static_cast<std::int64_t>(value);
}

/// The case with that raw value; nothing for any other number (negative ones included).
template <RawValueEnum E>
constexpr std::optional<E> fromRawValue(std::int64_t raw) {
  for (const auto& [value, name] : EnumCases<E>::cases) {
    if (rawValue(value) == raw) return value;
  }
  return std::nullopt;
}

/// The case's name as written in code ("analog", "on_all" is built from "all").
template <RawValueEnum E>
constexpr std::string_view caseName(E value) {
  for (const auto& [candidate, name] : EnumCases<E>::cases) {
    if (candidate == value) return name;
  }
  return {};
}

/// Every case, in declaration order.
template <RawValueEnum E>
constexpr auto allCases() {
  constexpr auto& cases = EnumCases<E>::cases;
  std::array<E, cases.size()> result{};
  for (std::size_t i = 0; i < cases.size(); ++i) result[i] = cases[i].first;
  return result;
}

}  // namespace korvane
