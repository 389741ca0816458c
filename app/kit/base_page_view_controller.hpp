#pragma once

#include "app/kit/screen_environment.hpp"
#include "platform/ui/page_view_controller.hpp"

namespace korvane {

/// The base of the welcome page's page controller: light status bar content, hidden where the
/// app hides the status bar; portrait only on a phone, every orientation elsewhere.
class BasePageViewController : public platform::PageViewController {
 public:
  static constexpr std::string_view typeName = "BasePageViewController";

  using platform::PageViewController::PageViewController;

  /// The world the pages live in, as it was handed to the controller.
  virtual const ScreenEnvironment& environment() const = 0;

  bool prefersStatusBarHidden() const override;
  platform::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::StatusBarStyle::lightContent;
  }
  /// Mask 2 on a phone, 30 on any other device.
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override;
};

}  // namespace korvane
