#pragma once

#include "app/kit/animated.hpp"
#include "platform/ui/tab_bar_controller.hpp"

namespace korvane {

/// Moves the tab bar off the bottom edge (down by its height) or back (up by its height), at
/// once, when it is not already so. The bar counts as shown while its frame meets the frame of
/// the controller's view.
void setTabBarHidden(platform::TabBarController& controller, bool hidden);

/// The same in one animation (0.3 seconds, or 0 when not animated) that also moves the selected
/// tab's bottom safe-area inset by the bar's height, and lays that tab out at once. Nothing
/// happens, and nothing is animated, when the bar is already in the requested state.
void setTabBarHidden(platform::TabBarController& controller, bool hidden, Animated animated);

}  // namespace korvane
