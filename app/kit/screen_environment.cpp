/*
 * Answers what a screen asks about orientation, insets and settings by calling the sources held in
 * the struct, with a neutral answer where a source is absent. The window's orientation and the
 * allowed mask feed the resolved orientation, which is then reduced to the effective one. Nothing
 * is cached, so two calls in a row may differ.
 */
#include "app/kit/screen_environment.hpp"

#include "app/kit/device_extensions.hpp"
#include "app/kit/orientation_control.hpp"
#include "platform/ui/settings_url.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

platform::InterfaceOrientation ScreenEnvironment::windowOrientation() const {
  return interfaceOrientation ? interfaceOrientation() : platform::InterfaceOrientation::unknown;
}

platform::InterfaceOrientationMask ScreenEnvironment::allowedOrientations() const {
  return supportedOrientations ? supportedOrientations()
                               : platform::InterfaceOrientationMask::all();
}

platform::DeviceOrientation ScreenEnvironment::resolvedOrientation() const {
  // The qualifier is needed: inside the class the plain name finds this member, which takes no
  // arguments.
  return korvane::resolvedOrientation(
      deviceOrientation ? deviceOrientation() : platform::DeviceOrientation::unknown,
      windowOrientation(), allowedOrientations());
}

platform::DeviceOrientation ScreenEnvironment::effectiveOrientation() const {
  return korvane::effectiveOrientation(resolvedOrientation(), allowedOrientations(),
                                       windowOrientation());
}

bool ScreenEnvironment::isLandscape() const {
  return orientationControl && orientationControl->isLandscape();
}

platform::EdgeInsets ScreenEnvironment::windowSafeAreaInsets() const {
  // Covers both an absent source and a source that has no window yet.
  const auto shown = window ? window() : nullptr;
  return shown ? shown->windowSafeAreaInsets() : platform::EdgeInsets{};
}

void ScreenEnvironment::openAppSettings() const {
  if (openURL) openURL(platform::openSettingsURLString);
}

}  // namespace korvane
