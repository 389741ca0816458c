/*
 * Translates interface orientations into device ones and sorts screens by pixel height.
 * resolvedOrientation() first passes a usable report through, then falls back to an interface
 * orientation and converts it with uprightDeviceOrientation().
 */
#include "app/kit/device_extensions.hpp"

#include <string>

namespace korvane {

namespace {

constexpr double kSmallPhoneNativeHeight = 1136;   // pixels
constexpr double kMiddlePhoneNativeHeight = 1334;  // pixels

}  // namespace

platform::DeviceOrientation uprightDeviceOrientation(platform::InterfaceOrientation interface) {
  using platform::DeviceOrientation;
  using platform::InterfaceOrientation;
  switch (interface) {
    case InterfaceOrientation::portrait:
      return DeviceOrientation::portrait;
    case InterfaceOrientation::portraitUpsideDown:
      return DeviceOrientation::portraitUpsideDown;
    // The landscape names cross over: the interface turns against the device, so a device in
    // landscape left shows a landscape-right interface.
    case InterfaceOrientation::landscapeLeft:
      return DeviceOrientation::landscapeRight;
    case InterfaceOrientation::landscapeRight:
      return DeviceOrientation::landscapeLeft;
    case InterfaceOrientation::unknown:
      break;
  }
  return DeviceOrientation::unknown;
}

platform::DeviceOrientation resolvedOrientation(platform::DeviceOrientation reported,
                                                platform::InterfaceOrientation window,
                                                platform::InterfaceOrientationMask allowed) {
  using platform::DeviceOrientation;
  using platform::InterfaceOrientation;
  const bool uprightSide =
      reported == DeviceOrientation::portrait || platform::isLandscape(reported);
  if (uprightSide) return reported;
  // Face up over a landscapeRight window, for example, takes the window's orientation and gives
  // landscapeLeft.
  const InterfaceOrientation stands =
      reported == DeviceOrientation::portraitUpsideDown &&
              allowed.contains(InterfaceOrientation::portraitUpsideDown)
          ? InterfaceOrientation::portraitUpsideDown
          : window;
  const DeviceOrientation resolved = uprightDeviceOrientation(stands);
  // Upside down never leaves this function: whether reported or taken from the window, it ends as
  // portrait.
  return resolved == DeviceOrientation::portraitUpsideDown ? DeviceOrientation::portrait : resolved;
}

int nativeHeightClass(const platform::Screen& screen) {
  const double height = screen.nativeBounds().height();
  if (height == kSmallPhoneNativeHeight) return 0;
  if (height == kMiddlePhoneNativeHeight) return 1;
  return 2;
}

}  // namespace korvane
