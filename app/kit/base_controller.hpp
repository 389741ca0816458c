#pragma once

#include "app/kit/screen_environment.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// The base of the app's screens: light status bar content, the status bar hidden on a phone
/// without a sensor housing, and localize() run once the view has loaded.
class BaseController : public platform::ViewController {
 public:
  /// Sets the screen's localised texts; runs after viewDidLoad's base work. Empty here.
  virtual void localize() {}
  /// The world the screen lives in, as it was handed to the screen.
  virtual const ScreenEnvironment& environment() const = 0;

  /// Subclasses call this first; it ends with localize().
  void viewDidLoad() override;
  /// Where the environment's device hides it (CommonConstants::hidesStatusBar).
  bool prefersStatusBarHidden() const override;
  platform::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::StatusBarStyle::lightContent;
  }
};

}  // namespace korvane
