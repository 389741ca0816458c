#pragma once

// What the app's screens and its orientation control read of the application: the one place
// below the host that turns the installed application into the values the screens are handed.

#include <memory>

#include "app/kit/orientation_control.hpp"
#include "app/kit/screen_environment.hpp"

namespace platform {
class Application;
class MapTileSource;
}  // namespace platform

namespace korvane {

/// Over the application: its centre, device, screen, key window and URL opening, with the app's
/// orientation control and the maps' tile source. The application outlives every screen it
/// shows: the environment's closures hold it by reference.
ScreenEnvironment screenEnvironmentOf(platform::Application& application,
                                      IOrientationControlling* orientationControl,
                                      std::shared_ptr<platform::MapTileSource> tileSource);

/// The device the orientation control turns and reads: the installed application's, looked up
/// at each use (the control is made before the application launches).
InterfaceOrientationControl::DeviceAccess applicationDevice();

}  // namespace korvane
