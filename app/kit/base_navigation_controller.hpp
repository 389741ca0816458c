#pragma once

#include "platform/ui/navigation_controller.hpp"

namespace korvane {

/// The navigation controller of the tab stacks that push screens: it always autorotates, never
/// turns upside down, and takes its status-bar style from the screen on top of its stack.
class BaseNavigationController : public platform::NavigationController {
 public:
  static constexpr std::string_view typeName = "BaseNavigationController";

  using platform::NavigationController::NavigationController;

  bool shouldAutorotate() const override { return true; }
  /// Portrait and both landscapes (mask 26).
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override {
    return platform::InterfaceOrientationMask::allButUpsideDown();
  }
  /// The top screen's style; light content for an empty stack.
  platform::StatusBarStyle preferredStatusBarStyle() const override;
};

}  // namespace korvane
