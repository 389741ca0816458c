#include "app/kit/device_extensions.hpp"

#include <string>

namespace korvane {

namespace {

constexpr double kSmallPhoneNativeHeight = 1136;   // pixels
constexpr double kMiddlePhoneNativeHeight = 1334;  // pixels

}  // namespace

platform::DeviceOrientation resolvedOrientation(platform::DeviceOrientation reported,
                                                const platform::Screen& screen) {
  using platform::DeviceOrientation;
  switch (reported) {
    case DeviceOrientation::portraitUpsideDown:
    case DeviceOrientation::faceUp:
    case DeviceOrientation::faceDown: {
      const platform::Rect b = screen.bounds();
      return b.width() < b.height() ? DeviceOrientation::portrait
                                    : DeviceOrientation::landscapeLeft;
    }
    default:
      return reported;
  }
}

int nativeHeightClass(const platform::Screen& screen) {
  const double height = screen.nativeBounds().height();
  if (height == kSmallPhoneNativeHeight) return 0;
  if (height == kMiddlePhoneNativeHeight) return 1;
  return 2;
}

}  // namespace korvane
