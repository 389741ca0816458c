#include "app/kit/screen_environment.hpp"

#include "app/kit/device_extensions.hpp"
#include "app/kit/orientation_control.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

platform::DeviceOrientation ScreenEnvironment::resolvedOrientation() const {
  const auto reported =
      deviceOrientation ? deviceOrientation() : platform::DeviceOrientation::unknown;
  return screen ? korvane::resolvedOrientation(reported, *screen) : reported;
}

platform::DeviceOrientation ScreenEnvironment::effectiveOrientation() const {
  return korvane::effectiveOrientation(
      resolvedOrientation(),
      supportedOrientations ? supportedOrientations() : platform::InterfaceOrientationMask::all());
}

bool ScreenEnvironment::isLandscape() const {
  return orientationControl && orientationControl->isLandscape();
}

platform::EdgeInsets ScreenEnvironment::windowSafeAreaInsets() const {
  const auto shown = window ? window() : nullptr;
  return shown ? shown->windowSafeAreaInsets() : platform::EdgeInsets{};
}

void ScreenEnvironment::openAppSettings() const {
  if (openURL) openURL(platform::Application::openSettingsURLString);
}

}  // namespace korvane
