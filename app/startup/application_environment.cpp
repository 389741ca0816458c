/*
 * Binds the screens' environment and the orientation control to the application. Orientations and
 * the key window are read through closures at each call, while the screen, idiom and sensor
 * housing are read once, when the environment is built. Both functions take the allowed
 * orientations from windowOrientations, so screens and control work from the same mask.
 */
#include "app/startup/application_environment.hpp"

#include "app/kit/device_extensions.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

namespace {

// The orientations the key window may turn to now: the app's and its root controller's.
platform::InterfaceOrientationMask windowOrientations(platform::Application& app) {
  const auto window = app.keyWindow();
  // With no key window the application is asked with a null window, and its answer stands alone.
  platform::InterfaceOrientationMask allowed = app.supportedInterfaceOrientations(window.get());
  if (const auto root = window ? window->rootViewController() : nullptr) {
    // Only bits set in both masks survive: 6 from the application and 2 from the root controller
    // leave 2, and masks with no common bit leave 0.
    allowed.rawValue &= root->supportedInterfaceOrientations().rawValue;
  }
  return allowed;
}

}  // namespace

ScreenEnvironment screenEnvironmentOf(platform::Application& application,
                                      IOrientationControlling* orientationControl,
                                      std::shared_ptr<platform::MapTileSource> tileSource) {
  // The closures copy this pointer, so they outlast this call but not the application.
  platform::Application* app = &application;
  ScreenEnvironment environment;
  environment.notificationCenter = &application.notificationCenter();
  environment.orientationControl = orientationControl;
  environment.deviceOrientation = [app] { return app->device().orientation(); };
  environment.interfaceOrientation = [app] { return app->statusBarOrientation(); };
  environment.supportedOrientations = [app] { return windowOrientations(*app); };
  environment.attemptRotation = [app] { app->attemptRotationToDeviceOrientation(); };
  environment.screen = application.mainScreen();
  environment.idiom = application.device().userInterfaceIdiom();
  environment.hasSensorHousing = application.device().hasSensorHousing();
  environment.window = [app] { return app->keyWindow(); };
  environment.openURL = [app](const std::string& url) { app->open(url); };
  environment.tileSource = std::move(tileSource);
  return environment;
}

InterfaceOrientationControl::DeviceAccess applicationDevice() {
  using platform::Application;
  // The four closures are matched to DeviceAccess by position, so their order matters.
  return {[] { return Application::shared().device().orientation(); },
          [] {
            Application& app = Application::shared();
            return resolvedOrientation(app.device().orientation(), app.statusBarOrientation(),
                                       windowOrientations(app));
          },
          [](platform::DeviceOrientation o) { Application::shared().device().forceOrientation(o); },
          [] { return Application::shared().statusBarOrientation(); }};
}

}  // namespace korvane
