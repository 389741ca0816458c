#pragma once

#include "platform/graphics/color.hpp"
#include "platform/ui/device_profile.hpp"

namespace platform {

enum class UserInterfaceStyle { unspecified, light, dark };
enum class UserInterfaceSizeClass { unspecified, compact, regular };

/// The environment a view is drawn in: appearance, idiom, scale and size classes.
struct TraitCollection {
  UserInterfaceStyle userInterfaceStyle = UserInterfaceStyle::light;
  UserInterfaceIdiom userInterfaceIdiom = UserInterfaceIdiom::phone;
  double displayScale = 1;  // pixels per point
  UserInterfaceSizeClass horizontalSizeClass = UserInterfaceSizeClass::compact;
  UserInterfaceSizeClass verticalSizeClass = UserInterfaceSizeClass::regular;

  bool isDark() const { return userInterfaceStyle == UserInterfaceStyle::dark; }
  /// Picks the light or dark value of a colour asset.
  Color resolve(const DynamicColor& color) const { return color.resolved(isDark()); }
  /// True when colours resolve differently in the two collections.
  bool hasDifferentColorAppearance(const TraitCollection& other) const {
    return isDark() != other.isDark();
  }
  bool operator==(const TraitCollection&) const = default;
};

}  // namespace platform
