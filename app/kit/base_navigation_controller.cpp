/*
 * Asks the top screen anew on each call and keeps no style of its own.
 */
#include "app/kit/base_navigation_controller.hpp"

namespace korvane {

platform::StatusBarStyle BaseNavigationController::preferredStatusBarStyle() const {
  auto top = topViewController();
  return top ? top->preferredStatusBarStyle() : platform::StatusBarStyle::lightContent;
}

}  // namespace korvane
