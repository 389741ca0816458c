#pragma once

#include "platform/graphics/attributed_string.hpp"
#include "platform/ui/bar_appearance.hpp"

namespace platform {

/// How a navigation bar looks: the bar's background and bottom line, and its title attributes.
struct NavigationBarAppearance : BarAppearance {
  TextAttributes titleTextAttributes;
  TextAttributes largeTitleTextAttributes;
  /// The colour of both titles as an asset, resolved for the bar's appearance when drawn; wins
  /// over the attributes' own colour.
  std::optional<DynamicColor> titleColor;

  bool operator==(const NavigationBarAppearance&) const = default;
};

}  // namespace platform
