#include "app/kit/orientation_control.hpp"

#include "app/kit/device_extensions.hpp"
#include "platform/ui/application.hpp"

namespace korvane {

using platform::DeviceOrientation;
using platform::InterfaceOrientationMask;

InterfaceOrientationControl::DeviceAccess InterfaceOrientationControl::applicationDevice() {
  return DeviceAccess{
      [] { return platform::Application::shared().device().orientation(); },
      [] { return resolvedOrientation(); },
      [](DeviceOrientation o) { platform::Application::shared().device().forceOrientation(o); },
      [] { return platform::Application::shared().statusBarOrientation(); }};
}

DeviceOrientation InterfaceOrientationControl::targetOrientation(InterfaceOrientationMask mask,
                                                                 DeviceOrientation r) {
  const bool portraitLike =
      r == DeviceOrientation::portrait || r == DeviceOrientation::portraitUpsideDown;
  switch (mask.rawValue) {
    case 2:
      return DeviceOrientation::portrait;
    case 6:
      return portraitLike ? r : DeviceOrientation::portrait;
    case 24:
      return platform::isLandscape(r) ? r : DeviceOrientation::landscapeLeft;
    case 26:
      return (r == DeviceOrientation::portrait || platform::isLandscape(r))
                 ? r
                 : DeviceOrientation::unknown;
    case 30:
      return r;
    default:
      return DeviceOrientation::unknown;
  }
}

InterfaceOrientationMask InterfaceOrientationControl::padMask(OrientationLockType lock) {
  switch (lock) {
    case OrientationLockType::vertical:
      return InterfaceOrientationMask::portrait() | InterfaceOrientationMask::portraitUpsideDown();
    case OrientationLockType::horizontal:
      return InterfaceOrientationMask::landscape();
    case OrientationLockType::auto_:
      break;
  }
  return InterfaceOrientationMask::all();
}

void InterfaceOrientationControl::applyOrientationMask(InterfaceOrientationMask mask) {
  mask_ = mask;
  if (!device_.resolved || !device_.reported || !device_.force) return;
  const DeviceOrientation target = targetOrientation(mask, device_.resolved());
  // Unknown means "leave the device alone": there is no such attitude to turn it to.
  if (target != DeviceOrientation::unknown && target != device_.reported()) device_.force(target);
}

bool orientationLockAllows(OrientationLockType lock, platform::DeviceOrientation orientation) {
  switch (lock) {
    case OrientationLockType::auto_:
      return true;
    case OrientationLockType::vertical:
      return platform::isPortrait(orientation);
    case OrientationLockType::horizontal:
      return platform::isLandscape(orientation);
  }
  return true;
}

bool InterfaceOrientationControl::isLandscape(OrientationLockType lock) const {
  switch (lock) {
    case OrientationLockType::horizontal:
      return true;
    case OrientationLockType::vertical:
      return false;
    case OrientationLockType::auto_:
      break;
  }
  const DeviceOrientation r = device_.resolved ? device_.resolved() : DeviceOrientation::unknown;
  if (r == DeviceOrientation::unknown) {
    return device_.statusBar && platform::isLandscape(device_.statusBar());
  }
  return platform::isLandscape(r);
}

IOrientationControlling* orientationControl() {
  if (!platform::Application::isInstalled()) return nullptr;
  return dynamic_cast<IOrientationControlling*>(platform::Application::shared().delegate().get());
}

}  // namespace korvane
