#pragma once

// InjectionKey: a key of the dependency container, naming one process-wide slot.
//
// Invariants:
//  1. Each key type owns exactly one slot, a function-local static: the first access sets it to
//     nothing exactly once, even when threads race to it.
//  2. A slot is written only by the service assembly, on the main thread, before anything that
//     reads it from another thread starts, and emptied on the main thread when the app's
//     registration ends (InjectedRegistration), after everything that reads it has stopped; so
//     reads need no lock.

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <memory>
#include <string_view>

namespace korvane {

/// A key names one slot: `Value` is what the slot holds, `currentValue()` the slot itself (read
/// it, assign it, or change it in place).
template <class Key>
concept InjectionKey = requires {
  typename Key::Value;
  { Key::currentValue() } -> std::same_as<typename Key::Value&>;
};

/// A key's name as a template argument, so that each (name, interface) pair is a key type of its
/// own and an empty required slot can say which one it is.
template <std::size_t N>
struct InjectionKeyName {
  constexpr InjectionKeyName(const char (&literal)[N]) { std::copy_n(literal, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
  char text[N];
};

/// The key of one service slot: it holds a shared pointer to the service's interface.
template <InjectionKeyName Name, class Interface>
struct ServiceKey {
  using Value = std::shared_ptr<Interface>;
  static constexpr std::string_view name = Name.view();
  static Value& currentValue() {
    static Value value;  // invariant 1
    return value;
  }
};

}  // namespace korvane
