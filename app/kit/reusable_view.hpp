#pragma once

// How a reusable cell or header is made and sized: the registration a table or collection needs
// to dequeue it (a nib or a class, under the type's name) and the view-side contract of
// ConfigurableView.
//
// A configurable view type V provides:
//   - `using DataType = ...;` the value it shows;
//   - `static constexpr std::string_view typeName`: its name, which is its reuse identifier and
//     the name of its nib;
//   - `void configure(const DataType&)`;
//   - optionally `static ReuseInfo reuseInfo()` and `static platform::Size size(const DataType&,
//     platform::Size container)`, or, for a size that differs by device family, `size(const
//     DataType&, platform::Size container, platform::UserInterfaceIdiom)`; reuseInfoOf<V>() and
//     sizeOf<V>() supply the defaults.
// A nib-loaded type derives from NibLoadableView and provides
// `static std::shared_ptr<V> buildNib()` (the nib's builder) and `static void registerNib()`, which
// adds it (addBuiltNib<V>());
// a class-registered type derives from ClassProviderView and is made with make_shared.

#include <concepts>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/graphics/geometry.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/nib.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/table_view.hpp"

namespace korvane {

/// Marks a cell or header meant for reuse; it adds nothing (identifiers come from reuseInfo).
struct ReusableView {};
/// The view is loaded from the nib named after its type.
struct NibLoadableView {};
/// The view is registered by its class.
struct ClassProviderView {};

/// A nib: its name and the builder that makes a fresh copy of its view.
struct NibReference {
  std::string name;
  platform::ViewFactory instantiate;
};

/// A class: its name and a factory for a fresh instance.
struct ClassReference {
  std::string name;
  platform::ViewFactory instantiate;
};

using ViewRegistration = std::variant<NibReference, ClassReference>;

/// What a table or collection needs to dequeue a view.
struct ReuseInfo {
  std::string identifier;
  ViewRegistration registration;

  bool isNib() const { return std::holds_alternative<NibReference>(registration); }
  const platform::ViewFactory& factory() const {
    return isNib() ? std::get<NibReference>(registration).instantiate
                   : std::get<ClassReference>(registration).instantiate;
  }
};

/// Adds V::buildNib() as the nib named after the type to the app bundle's registry.
template <typename V>
void addBuiltNib() {
  platform::NibRegistry::main().add(std::string(V::typeName), [](const platform::NibOwner&) {
    return std::vector<std::shared_ptr<platform::View>>{V::buildNib()};
  });
}

/// A fresh copy of the nib named after V: its first top-level view, which must be a V.
template <typename V>
std::shared_ptr<V> loadNibView() {
  const platform::Nib nib{std::string(V::typeName)};
  auto views = nib.instantiate();
  if (views.empty()) platform::fatalError("The nib " + nib.name() + " has no view");
  return platform::checkedCast<V>(views.front(), "the view of nib " + nib.name());
}

/// The nib named after a nib-loaded type.
template <typename V>
NibReference nibOf() {
  static_assert(std::is_base_of_v<NibLoadableView, V>, "only nib-loaded views have a nib");
  return NibReference{std::string(V::typeName),
                      []() -> std::shared_ptr<platform::View> { return loadNibView<V>(); }};
}

template <typename V>
concept HasOwnReuseInfo = requires {
  { V::reuseInfo() } -> std::same_as<ReuseInfo>;
};

template <typename V>
concept HasOwnSize = requires(const typename V::DataType& data, platform::Size size) {
  { V::size(data, size) } -> std::same_as<platform::Size>;
};

template <typename V>
concept HasDeviceSize = requires(const typename V::DataType& data, platform::Size size,
                                 platform::UserInterfaceIdiom idiom) {
  { V::size(data, size, idiom) } -> std::same_as<platform::Size>;
};

/// The view type's reuse info: its own, else the default for a nib or a class registration.
template <typename V>
ReuseInfo reuseInfoOf() {
  if constexpr (HasOwnReuseInfo<V>) {
    return V::reuseInfo();
  } else if constexpr (std::is_base_of_v<NibLoadableView, V>) {
    return ReuseInfo{std::string(V::typeName), nibOf<V>()};
  } else {
    static_assert(std::is_base_of_v<ClassProviderView, V>,
                  "a configurable view is nib-loaded or class-registered");
    return ReuseInfo{
        std::string(V::typeName),
        ClassReference{std::string(V::typeName),
                       []() -> std::shared_ptr<platform::View> { return std::make_shared<V>(); }}};
  }
}

/// The view type's size for a value on a device of the family `idiom`: its own, else the
/// container's width and the table's automatic height.
template <typename V>
platform::Size sizeOf(const typename V::DataType& data, platform::Size container,
                      platform::UserInterfaceIdiom idiom) {
  if constexpr (HasDeviceSize<V>) {
    return V::size(data, container, idiom);
  } else if constexpr (HasOwnSize<V>) {
    return V::size(data, container);
  } else {
    return platform::Size{container.width, platform::TableView::automaticDimension};
  }
}

}  // namespace korvane
