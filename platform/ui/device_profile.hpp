#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/ui/interface_orientation.hpp"

namespace platform {

enum class UserInterfaceIdiom { phone, pad };

/// One entry of the device-model catalogue. The app asks it three things only: is it a
/// phone, is it a tablet, and does a phone have a sensor housing (a cut-out at the top).
struct DeviceModel {
  std::string_view identifier;  // stable machine name, e.g. "phone-sensor-housing"
  std::string_view name;        // what the device calls itself
  UserInterfaceIdiom idiom = UserInterfaceIdiom::phone;
  bool hasSensorHousing = false;

  bool isPhone() const { return idiom == UserInterfaceIdiom::phone; }
  bool isPad() const { return idiom == UserInterfaceIdiom::pad; }

  /// Every model the platform knows.
  static std::span<const DeviceModel> catalogue();
  static std::optional<DeviceModel> withIdentifier(std::string_view identifier);
};

/// Safe-area insets of a screen in one orientation, in points.
struct SafeAreaProfile {
  double top = 0;
  double left = 0;
  double bottom = 0;
  double right = 0;
};

/// What the host needs to stand up a device: its model, its screen and the orientations its
/// interface may take. Sizes are in points, portrait.
struct DeviceProfile {
  std::string name;  // "phone", "phone-classic" or "tablet"
  DeviceModel model;
  double screenWidth = 0;   // points, portrait
  double screenHeight = 0;  // points, portrait
  double scale = 1;         // pixels per point
  SafeAreaProfile portraitSafeArea;
  SafeAreaProfile landscapeSafeArea;
  InterfaceOrientationMask supportedOrientations;  // what the device itself allows
  DeviceOrientation initialOrientation = DeviceOrientation::portrait;

  /// Phone with a sensor housing: 390 x 844 points at scale 3.
  static DeviceProfile phone();
  /// Phone without one: 375 x 667 points at scale 2.
  static DeviceProfile phoneClassic();
  /// Tablet: 820 x 1180 points at scale 2.
  static DeviceProfile tablet();
  /// By the host's --device name; empty for an unknown name.
  static std::optional<DeviceProfile> named(std::string_view name);
};

}  // namespace platform
