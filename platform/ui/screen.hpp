#pragma once

// Screen: the display of the device profile.
//
// Invariants:
//   1. nativeBounds() is in pixels and always portrait (the panel does not rotate).
//   2. bounds() is in points and follows the interface orientation: width and height swap in
//      landscape.

#include "platform/graphics/geometry.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/interface_orientation.hpp"

namespace platform {

class Screen {
 public:
  explicit Screen(const DeviceProfile& profile);

  /// Points, in the current interface orientation.
  Rect bounds() const;
  /// Pixels, portrait.
  Rect nativeBounds() const;
  /// Pixels per point.
  double scale() const { return scale_; }
  double nativeScale() const { return scale_; }

  /// Safe-area insets of a full-screen window in the current orientation, in points.
  EdgeInsets safeAreaInsets() const;

  InterfaceOrientation interfaceOrientation() const { return orientation_; }
  void setInterfaceOrientation(InterfaceOrientation orientation);

 private:
  Size portraitSize_;  // points
  double scale_;
  SafeAreaProfile portraitSafeArea_;
  SafeAreaProfile landscapeSafeArea_;
  InterfaceOrientation orientation_ = InterfaceOrientation::portrait;
};

}  // namespace platform
