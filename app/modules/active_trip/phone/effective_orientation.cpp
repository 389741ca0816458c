/*
 * Reduces a device orientation to what an interface mask allows, with a fixed orientation or
 * unknown as the fallback. The application's source is a closure without captured state: each call
 * reads the key window, the supported mask and the resolved orientation again and passes them
 * through that reduction.
 */
#include "app/modules/active_trip/phone/effective_orientation.hpp"

#include "app/kit/device_extensions.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

using platform::DeviceOrientation;
using platform::InterfaceOrientationMask;

DeviceOrientation effectiveOrientation(DeviceOrientation device, InterfaceOrientationMask mask) {
  const bool portraitPasses =
      device == DeviceOrientation::portrait || device == DeviceOrientation::portraitUpsideDown;
  const bool landscapePasses = isLandscapeOrientation(device);
  // Masks are compared whole, not bit by bit, so a combination not listed here ends at the last
  // return as unknown.
  if (mask ==
      (InterfaceOrientationMask::portrait() | InterfaceOrientationMask::portraitUpsideDown())) {
    return portraitPasses ? device : DeviceOrientation::portrait;
  }
  if (mask == InterfaceOrientationMask::landscape()) {
    return landscapePasses ? device : DeviceOrientation::landscapeLeft;
  }
  if (mask == InterfaceOrientationMask::allButUpsideDown()) {
    // For example, a device held upside down gives unknown here, whereas the portrait pair above
    // returns it unchanged.
    return device == DeviceOrientation::portrait || landscapePasses ? device
                                                                    : DeviceOrientation::unknown;
  }
  if (mask == InterfaceOrientationMask::all()) return device;
  if (mask == InterfaceOrientationMask::portrait()) return DeviceOrientation::portrait;
  return DeviceOrientation::unknown;
}

OrientationSource applicationOrientationSource() {
  return [] {
    auto& application = platform::Application::shared();
    auto window = application.keyWindow();
    return effectiveOrientation(resolvedOrientation(),
                                application.supportedInterfaceOrientations(window.get()));
  };
}

bool isLandscapeOrientation(DeviceOrientation orientation) {
  return orientation == DeviceOrientation::landscapeLeft ||
         orientation == DeviceOrientation::landscapeRight;
}

}  // namespace korvane
