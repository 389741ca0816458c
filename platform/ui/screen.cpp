/*
 * Describes a device's screen, with its size and insets derived from the current orientation. The
 * size is stored once, in portrait, and swapped on request, so a rotation only changes
 * orientation_.
 */
#include "platform/ui/screen.hpp"

namespace platform {

Screen::Screen(const DeviceProfile& profile)
    : portraitSize_{profile.screenWidth, profile.screenHeight},
      scale_(profile.scale),
      portraitSafeArea_(profile.portraitSafeArea),
      landscapeSafeArea_(profile.landscapeSafeArea),
      orientation_(platform::interfaceOrientation(profile.initialOrientation)) {
  // Together with the check in setInterfaceOrientation(), this keeps orientation_ from ever being
  // unknown.
  if (orientation_ == InterfaceOrientation::unknown) orientation_ = InterfaceOrientation::portrait;
}

Rect Screen::bounds() const {
  if (isLandscape(orientation_)) {
    return Rect::make(0, 0, portraitSize_.height, portraitSize_.width);
  }
  return Rect::make(0, 0, portraitSize_.width, portraitSize_.height);
}

Rect Screen::nativeBounds() const {
  // Stays in portrait whatever the orientation: 400 by 800 points at scale 2 is 800 by 1600
  // pixels.
  return Rect::make(0, 0, portraitSize_.width * scale_, portraitSize_.height * scale_);
}

EdgeInsets Screen::safeAreaInsets() const {
  const SafeAreaProfile& area = isLandscape(orientation_) ? landscapeSafeArea_ : portraitSafeArea_;
  switch (orientation_) {
    case InterfaceOrientation::portraitUpsideDown:
      // Half a turn swaps opposite edges: portrait insets of 40 at the top and 20 at the bottom
      // become 20 and 40.
      return EdgeInsets{area.bottom, area.right, area.top, area.left};
    default:
      return EdgeInsets{area.top, area.left, area.bottom, area.right};
  }
}

void Screen::setInterfaceOrientation(InterfaceOrientation orientation) {
  if (orientation != InterfaceOrientation::unknown) orientation_ = orientation;
}

}  // namespace platform
