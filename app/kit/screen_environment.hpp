#pragma once

// ScreenEnvironment: what a screen reads of the world around it besides its services (the
// notification centre it hears the device's notices on, the orientation and the app's choice of
// it, the device family, the main screen, the window to present on, the system's settings page,
// the maps' background). The composition root makes one over the application and hands it beside
// each feature's bundle; a test builds a screen with one of its own, so no screen looks the
// application up. Light or dark is no part of it: a view reads it from its trait collection.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/device.hpp"
#include "platform/ui/interface_orientation.hpp"
#include "platform/ui/screen.hpp"

namespace platform {
class MapTileSource;
class NotificationCenter;
class Window;
}  // namespace platform

namespace korvane {

class IOrientationControlling;

/// Where a screen reads the orientation it lays out for, asked afresh at every use.
using OrientationSource = std::function<platform::DeviceOrientation()>;

struct ScreenEnvironment {
  /// Where the application posts its notices (device orientation, life cycle, keyboard).
  platform::NotificationCenter* notificationCenter = nullptr;
  /// The app's run-time choice of orientations; none: nothing is locked or turned (a screen
  /// shown outside the app).
  IOrientationControlling* orientationControl = nullptr;
  /// The orientation the device reports.
  std::function<platform::DeviceOrientation()> deviceOrientation;
  /// The orientation the window stands in (the status bar's); unknown before there is one.
  std::function<platform::InterfaceOrientation()> interfaceOrientation;
  /// The orientations the window may turn to at the moment: the app's and its root's.
  std::function<platform::InterfaceOrientationMask()> supportedOrientations;
  /// Turns the interface to the device's orientation where the window now allows it.
  std::function<void()> attemptRotation;
  /// The main screen: its scale, bounds and native size.
  std::shared_ptr<platform::Screen> screen;
  /// The device family, as the device-model catalogue says.
  platform::UserInterfaceIdiom idiom = platform::UserInterfaceIdiom::phone;
  /// Whether the device's screen has a sensor housing (the cut-out at a phone's top).
  bool hasSensorHousing = false;
  /// The window screens present on; none before the app shows one.
  std::function<std::shared_ptr<platform::Window>()> window;
  /// Opens an URL with the system.
  std::function<void(const std::string&)> openURL;
  /// What the maps draw under their routes: the tile source the user named; none: a plain fill.
  std::shared_ptr<platform::MapTileSource> tileSource;

  bool isPhone() const { return idiom == platform::UserInterfaceIdiom::phone; }
  bool isTablet() const { return idiom == platform::UserInterfaceIdiom::pad; }
  /// The orientation the window stands in; unknown without a source for it.
  platform::InterfaceOrientation windowOrientation() const;
  /// The orientations the app allows its window now; all without a source for them.
  platform::InterfaceOrientationMask allowedOrientations() const;
  /// The device orientation resolved against the window and the orientations it allows (see
  /// resolvedOrientation).
  platform::DeviceOrientation resolvedOrientation() const;
  /// The orientation the phone's live screens lay themselves out for: the resolved device
  /// orientation reduced by the orientations the app allows now; it is the window's orientation
  /// or the one the window is about to turn to.
  platform::DeviceOrientation effectiveOrientation() const;
  /// Whether to lay out as landscape under the app's orientation choice (none: portrait).
  bool isLandscape() const;
  /// The key window's safe-area insets (none without a window).
  platform::EdgeInsets windowSafeAreaInsets() const;
  /// Opens the app's page in the system settings.
  void openAppSettings() const;
};

}  // namespace korvane
