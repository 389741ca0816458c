#include "app/kit/device_extensions.hpp"

#include <string>

#include "app/kit/device_family.hpp"

namespace korvane {

namespace {

constexpr double kSmallPhoneNativeHeight = 1136;   // pixels
constexpr double kMiddlePhoneNativeHeight = 1334;  // pixels

}  // namespace

platform::DeviceOrientation resolvedOrientation(const platform::Device& device,
                                                const platform::Screen& screen) {
  using platform::DeviceOrientation;
  const DeviceOrientation orientation = device.orientation();
  switch (orientation) {
    case DeviceOrientation::portraitUpsideDown:
    case DeviceOrientation::faceUp:
    case DeviceOrientation::faceDown: {
      const platform::Rect b = screen.bounds();
      return b.width() < b.height() ? DeviceOrientation::portrait
                                    : DeviceOrientation::landscapeLeft;
    }
    default:
      return orientation;
  }
}

platform::DeviceOrientation resolvedOrientation() {
  return resolvedOrientation(currentDevice(), mainScreen());
}

int nativeHeightClass(const platform::Screen& screen) {
  const double height = screen.nativeBounds().height();
  if (height == kSmallPhoneNativeHeight) return 0;
  if (height == kMiddlePhoneNativeHeight) return 1;
  return 2;
}

void openAppSettings(platform::Application& application) {
  const std::string url = platform::Application::openSettingsURLString;
  if (url.empty()) return;
  application.open(url);
}

}  // namespace korvane
