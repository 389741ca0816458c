#include "app/kit/screen_environment.hpp"

#include "app/kit/device_extensions.hpp"
#include "app/kit/orientation_control.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

ScreenEnvironment ScreenEnvironment::of(platform::Application& application,
                                        IOrientationControlling* orientationControl) {
  // The application outlives every screen it shows: the closures hold it by reference.
  platform::Application* app = &application;
  ScreenEnvironment environment;
  environment.notificationCenter = &application.notificationCenter();
  environment.orientationControl = orientationControl;
  environment.deviceOrientation = [app] { return app->device().orientation(); };
  environment.supportedOrientations = [app] {
    return app->supportedInterfaceOrientations(app->keyWindow().get());
  };
  environment.attemptRotation = [app] { app->attemptRotationToDeviceOrientation(); };
  environment.screen = application.mainScreen();
  environment.idiom = application.device().userInterfaceIdiom();
  environment.window = [app] { return app->keyWindow(); };
  environment.interfaceStyle = [app] { return app->userInterfaceStyle(); };
  environment.openURL = [app](const std::string& url) { app->open(url); };
  return environment;
}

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

bool ScreenEnvironment::isDark() const {
  return interfaceStyle && interfaceStyle() == platform::UserInterfaceStyle::dark;
}

platform::EdgeInsets ScreenEnvironment::windowSafeAreaInsets() const {
  const auto shown = window ? window() : nullptr;
  return shown ? shown->windowSafeAreaInsets() : platform::EdgeInsets{};
}

void ScreenEnvironment::openSettings() const {
  if (openURL) openURL(platform::Application::openSettingsURLString);
}

}  // namespace korvane
