#pragma once

// FakeScreenEnvironment: a screen's environment the test sets and reads, so that a test builds a
// screen without an application: its own notification centre, the main screen of a device
// profile, a device orientation and allowed orientations it changes, an optional orientation
// control and window, a style, and the URLs and rotations the screen asked for.

#include <memory>
#include <string>
#include <vector>

#include "app/kit/screen_environment.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/window.hpp"

namespace korvane::testing {

class FakeScreenEnvironment {
 public:
  explicit FakeScreenEnvironment(const platform::DeviceProfile& profile)
      : screen(std::make_shared<platform::Screen>(profile)), idiom(profile.model.idiom) {}
  FakeScreenEnvironment(const FakeScreenEnvironment&) = delete;
  FakeScreenEnvironment& operator=(const FakeScreenEnvironment&) = delete;

  /// The environment a screen is handed; it reads this fake at every use, so it must not
  /// outlive it.
  ScreenEnvironment value() const {
    ScreenEnvironment environment;
    environment.notificationCenter = &center;
    environment.orientationControl = orientationControl;
    environment.deviceOrientation = [this] { return orientation; };
    environment.supportedOrientations = [this] { return allowed; };
    environment.attemptRotation = [this] { ++rotationAttempts; };
    environment.screen = screen;
    environment.idiom = idiom;
    environment.window = [this] { return window; };
    environment.interfaceStyle = [this] { return style; };
    environment.openURL = [this](const std::string& url) { openedURLs.push_back(url); };
    return environment;
  }

  mutable platform::NotificationCenter center;
  std::shared_ptr<platform::Screen> screen;
  platform::UserInterfaceIdiom idiom;
  platform::DeviceOrientation orientation = platform::DeviceOrientation::portrait;
  platform::InterfaceOrientationMask allowed = platform::InterfaceOrientationMask::all();
  IOrientationControlling* orientationControl = nullptr;  // none: nothing is locked or turned
  std::shared_ptr<platform::Window> window;               // none: no window shown
  platform::UserInterfaceStyle style = platform::UserInterfaceStyle::light;
  mutable std::vector<std::string> openedURLs;
  mutable int rotationAttempts = 0;
};

}  // namespace korvane::testing
