#pragma once

// Injected: a field that reaches one property of InjectedValues on every use, so nothing is
// cached and a value stored through one field is what every other field over the key reads next.
// A class names the field after the property with a leading underscore:
//   Injected<InjectedValues::settings> _settings;  ...  _settings->mapType();

#include <type_traits>
#include <utility>

#include "app/startup/injected_values.hpp"

namespace korvane {

template <auto KeyPath>
class Injected {
 public:
  using Value = typename std::remove_cvref_t<decltype(KeyPath)>::Value;
  static constexpr auto keyPath = KeyPath;

  Value get() const { return keyPath.get(); }
  void set(Value value) const { keyPath.set(std::move(value)); }
  /// Calls into the service; the returned pointer keeps it alive for the call.
  Value operator->() const { return get(); }
};

}  // namespace korvane
