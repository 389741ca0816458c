#pragma once

// FakeScreenEnvironment: a screen's environment the test sets and reads, so that a test builds a
// screen without an application: its own notification centre, the main screen and device family
// of a device profile, a device orientation and allowed orientations it changes, an optional
// orientation control, a window of its own whose traits are the device's and the style it is set
// to, a tile source, and the URLs and rotations the screen asked for.

#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "app/kit/orientation_control.hpp"
#include "app/kit/screen_environment.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/maps/map_tile_source.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/screen.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace korvane::testing {

/// The orientation control a delegate owns, answering landscape as the test says.
class FixedOrientationControl final : public IOrientationControlling {
 public:
  InterfaceOrientationControl& orientation() override { return control_; }
  bool isLandscape() const override { return landscape; }

  bool landscape = false;

 private:
  InterfaceOrientationControl control_{InterfaceOrientationControl::DeviceAccess{}};
};

/// A tile source with no tiles, for tests where only which source a map draws from matters.
class EmptyTileSource final : public platform::MapTileSource {
 public:
  int minimumZoomLevel() const override { return 0; }
  int maximumZoomLevel() const override { return 0; }
  Lookup tile(const platform::MapTileKey&) override { return {}; }
};

class FakeScreenEnvironment {
 public:
  explicit FakeScreenEnvironment(const platform::DeviceProfile& profile)
      : screen(std::make_shared<platform::Screen>(profile)),
        idiom(profile.model.idiom),
        hasSensorHousing(profile.model.hasSensorHousing) {}
  FakeScreenEnvironment(const FakeScreenEnvironment&) = delete;
  FakeScreenEnvironment& operator=(const FakeScreenEnvironment&) = delete;

  /// The environment a screen is handed; it reads this fake at every use, so it must not
  /// outlive it.
  ScreenEnvironment value() const {
    ScreenEnvironment environment;
    environment.notificationCenter = &center;
    environment.orientationControl = orientationControl;
    environment.deviceOrientation = [this] { return orientation; };
    environment.interfaceOrientation = [this] { return screen->interfaceOrientation(); };
    environment.supportedOrientations = [this] { return windowOrientations(); };
    environment.attemptRotation = [this] { ++rotationAttempts; };
    environment.screen = screen;
    environment.idiom = idiom;
    environment.hasSensorHousing = hasSensorHousing;
    environment.window = [this] { return window.lock(); };
    environment.openURL = [this](const std::string& url) { openedURLs.push_back(url); };
    environment.tileSource = tileSource;
    return environment;
  }

  /// The traits the fake's device shows a window with, in `style`.
  platform::TraitCollection traits() const {
    platform::TraitCollection traits;
    traits.userInterfaceStyle = style;
    traits.userInterfaceIdiom = idiom;
    traits.displayScale = screen->scale();
    return traits;
  }

  /// A window as large as the screen, with the fake's traits; it becomes the fake's window
  /// (which the fake holds weakly, as an application holds its key window).
  std::shared_ptr<platform::Window> makeWindow() {
    auto made = platform::Window::create(screen->bounds(), screen);
    made->setWindowTraits(traits());
    window = made;
    return made;
  }

  /// Light or dark, for the views of the fake's window from now on.
  void setStyle(platform::UserInterfaceStyle newStyle) {
    style = newStyle;
    if (auto shown = window.lock()) shown->setWindowTraits(traits());
  }

  /// The orientations the window may turn to: the allowed ones its root takes too.
  platform::InterfaceOrientationMask windowOrientations() const {
    const auto shown = window.lock();
    const auto root = shown ? shown->rootViewController() : nullptr;
    return root
               ? platform::InterfaceOrientationMask{allowed.rawValue &
                                                    root->supportedInterfaceOrientations().rawValue}
               : allowed;
  }

  /// The device turned: it reports `turned`, posts the notice, and the interface follows where
  /// the allowed orientations and the window's root let it, as the application turns it.
  void turn(platform::DeviceOrientation turned) {
    orientation = turned;
    center.post(platform::Device::orientationDidChangeNotification);
    const platform::InterfaceOrientation target = platform::interfaceOrientation(turned);
    if (target == platform::InterfaceOrientation::unknown || !allowed.contains(target)) return;
    const auto shown = window.lock();
    if (const auto root = shown ? shown->rootViewController() : nullptr;
        root &&
        (!root->shouldAutorotate() || !root->supportedInterfaceOrientations().contains(target))) {
      return;
    }
    rotateInterface(target);
  }

  /// The interface turned to `target` at once: the screen's bounds and the window with it.
  void rotateInterface(platform::InterfaceOrientation target) {
    const platform::InterfaceOrientation from = screen->interfaceOrientation();
    if (target == from) return;
    const int turns = (platform::quarterTurns(target) - platform::quarterTurns(from) + 4) % 4;
    screen->setInterfaceOrientation(target);
    const auto shown = window.lock();
    if (!shown) return;
    shown->transitionToSize(screen->bounds().size,
                            platform::AffineTransform::rotation(-turns * std::numbers::pi / 2),
                            0.3);
  }

  /// What an orientation control reads and turns: this fake's device (a forced orientation is
  /// recorded, and the device turns to it).
  InterfaceOrientationControl::DeviceAccess deviceAccess() {
    return {[this] { return orientation; }, [this] { return value().resolvedOrientation(); },
            [this](platform::DeviceOrientation forced) {
              forcedOrientations.push_back(forced);
              turn(forced);
            },
            [this] { return screen->interfaceOrientation(); }};
  }

  mutable platform::NotificationCenter center;
  std::shared_ptr<platform::Screen> screen;
  platform::UserInterfaceIdiom idiom;
  bool hasSensorHousing;
  platform::DeviceOrientation orientation = platform::DeviceOrientation::portrait;
  platform::InterfaceOrientationMask allowed = platform::InterfaceOrientationMask::all();
  IOrientationControlling* orientationControl = nullptr;  // none: nothing is locked or turned
  std::weak_ptr<platform::Window> window;                 // none: no window shown
  platform::UserInterfaceStyle style = platform::UserInterfaceStyle::light;
  std::shared_ptr<platform::MapTileSource> tileSource;  // none: the maps' plain fill
  mutable std::vector<std::string> openedURLs;
  mutable int rotationAttempts = 0;
  std::vector<platform::DeviceOrientation> forcedOrientations;
};

}  // namespace korvane::testing
