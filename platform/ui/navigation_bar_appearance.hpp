#pragma once

#include "platform/graphics/attributed_string.hpp"
#include "platform/ui/bar_appearance.hpp"

namespace platform {

/// How a navigation bar looks: the bar's background and bottom line, and its title attributes.
struct NavigationBarAppearance : BarAppearance {
  TextAttributes titleTextAttributes;
  TextAttributes largeTitleTextAttributes;

  bool operator==(const NavigationBarAppearance&) const = default;
};

}  // namespace platform
