#pragma once

#include "platform/ui/view_controller.hpp"

namespace korvane {

/// The base of the app's screens: light status bar content, the status bar hidden on a phone
/// without a sensor housing, and localize() run once the view has loaded.
class BaseController : public platform::ViewController {
 public:
  /// Sets the screen's localised texts; runs after viewDidLoad's base work. Empty here.
  virtual void localize() {}

  /// Subclasses call this first; it ends with localize().
  void viewDidLoad() override;
  bool prefersStatusBarHidden() const override;
  platform::StatusBarStyle preferredStatusBarStyle() const override {
    return platform::StatusBarStyle::lightContent;
  }
};

/// Whether the app hides the status bar on this device: a phone without a sensor housing.
/// Computed once, on first use.
bool hidesStatusBar();

}  // namespace korvane
