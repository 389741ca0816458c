#pragma once

// Nibs: view trees built by functions registered under a name, standing in for compiled
// interface files; and the outlet checks their owners use.
//
// Invariants:
//   1. The registry is the app bundle's content; registration is thread-safe.
//   2. A missing nib stops the program with a message naming it; Nib::exists() asks first.
//   3. Instantiating builds new views, connects the owner's outlets (the builder does that
//      through NibOwner) and then sends awakeFromNib to every view built, parents first.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

/// The object a nib connects its outlets to (the "File's Owner"), if any.
class NibOwner {
 public:
  NibOwner() = default;
  NibOwner(View& view) : view_(&view) {}                              // NOLINT: implicit by design
  NibOwner(ViewController& controller) : controller_(&controller) {}  // NOLINT

  bool empty() const { return view_ == nullptr && controller_ == nullptr; }
  /// The owner as its real type; none or another type stops the program.
  template <typename T>
  T& as() const {
    T* cast = nullptr;
    if constexpr (std::is_base_of_v<View, T>) {
      cast = dynamic_cast<T*>(view_);
    } else {
      cast = dynamic_cast<T*>(controller_);
    }
    if (!cast) fatalError("A nib's owner is missing or of the wrong type");
    return *cast;
  }

 private:
  View* view_ = nullptr;
  ViewController* controller_ = nullptr;
};

class NibRegistry {
 public:
  /// Builds the top-level views, connecting outlets on the owner.
  using Builder = std::function<std::vector<std::shared_ptr<View>>(const NibOwner& owner)>;

  static NibRegistry& main();

  /// Registers (or replaces) a nib; returns true so that a static can seed it.
  bool add(const std::string& name, Builder builder);
  bool contains(std::string_view name) const;
  void remove(std::string_view name);

 private:
  friend class Nib;
  mutable std::mutex mutex_;  // guards nibs_
  std::map<std::string, Builder, std::less<>> nibs_;
};

class Nib {
 public:
  /// The nib `name`; one that is not registered stops the program.
  explicit Nib(std::string name, NibRegistry& registry = NibRegistry::main());
  static bool exists(std::string_view name, const NibRegistry& registry = NibRegistry::main()) {
    return registry.contains(name);
  }

  const std::string& name() const { return name_; }
  /// The top-level views, built anew (invariant 3).
  std::vector<std::shared_ptr<View>> instantiate(const NibOwner& owner = {}) const;

 private:
  std::string name_;
  NibRegistry* registry_;
};

/// An outlet a nib or scene must have connected: an empty one stops the program, naming it.
template <typename T>
T& requireOutlet(const std::shared_ptr<T>& outlet, std::string_view name) {
  if (!outlet) fatalError("Outlet '" + std::string(name) + "' is not connected");
  return *outlet;
}
template <typename T>
std::shared_ptr<T> requireOutlet(const std::weak_ptr<T>& outlet, std::string_view name) {
  auto strong = outlet.lock();
  if (!strong) fatalError("Outlet '" + std::string(name) + "' is not connected");
  return strong;
}

}  // namespace platform
