#pragma once

#include <type_traits>

namespace platform {

/// Opt-in for bit-set enums (animation options, corner masks, control events...): specialise
/// it as true to get | and the membership tests below.
template <typename E>
struct IsOptionSet : std::false_type {};

template <typename E>
concept OptionSet = std::is_enum_v<E> && IsOptionSet<E>::value;

template <OptionSet E>
constexpr E operator|(E a, E b) {
  using U = std::underlying_type_t<E>;
  return static_cast<E>(static_cast<U>(a) | static_cast<U>(b));
}

/// True when every bit of `option` is in `set` (so multi-bit values such as curves compare whole).
template <OptionSet E>
constexpr bool contains(E set, E option) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(set) & static_cast<U>(option)) == static_cast<U>(option);
}

/// True when the two sets share a bit.
template <OptionSet E>
constexpr bool intersects(E a, E b) {
  using U = std::underlying_type_t<E>;
  return (static_cast<U>(a) & static_cast<U>(b)) != 0;
}

}  // namespace platform
