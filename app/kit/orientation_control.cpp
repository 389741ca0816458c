/*
 * Decides which way the interface may stand and turns the device to match. A user's lock becomes a
 * mask through orientationMask(), applyOrientationMask() stores a mask, and effectiveOrientation()
 * reduces it, with the device's and the window's orientation, to one target. The layout questions
 * are answered from the lock instead of the stored mask.
 */
#include "app/kit/orientation_control.hpp"

#include "app/kit/device_extensions.hpp"
#include "platform/foundation/main_thread.hpp"

namespace korvane {

using platform::DeviceOrientation;
using platform::InterfaceOrientationMask;

DeviceOrientation effectiveOrientation(DeviceOrientation device, InterfaceOrientationMask mask,
                                       platform::InterfaceOrientation window) {
  const bool portraitPasses =
      device == DeviceOrientation::portrait || device == DeviceOrientation::portraitUpsideDown;
  const bool landscapePasses = platform::isLandscape(device);
  // Masks are compared for equality, not containment, so each combination needs its own branch.
  // The five masks that orientationMask() can return all have one here; a new combination would
  // fall through to unknown.
  if (mask ==
      (InterfaceOrientationMask::portrait() | InterfaceOrientationMask::portraitUpsideDown())) {
    return portraitPasses ? device : DeviceOrientation::portrait;
  }
  if (mask == InterfaceOrientationMask::landscape()) {
    if (landscapePasses) return device;
    // The device is not sideways, so the window decides: one already in landscape keeps its side,
    // and any other gets landscape left.
    const DeviceOrientation side = uprightDeviceOrientation(window);
    return platform::isLandscape(side) ? side : DeviceOrientation::landscapeLeft;
  }
  if (mask == InterfaceOrientationMask::allButUpsideDown()) {
    // An upside-down device gives unknown here, which makes applyOrientationMask() leave it as it
    // is.
    return device == DeviceOrientation::portrait || landscapePasses ? device
                                                                    : DeviceOrientation::unknown;
  }
  if (mask == InterfaceOrientationMask::all()) return device;
  if (mask == InterfaceOrientationMask::portrait()) return DeviceOrientation::portrait;
  return DeviceOrientation::unknown;
}

InterfaceOrientationMask orientationMask(OrientationLockType lock,
                                         platform::UserInterfaceIdiom idiom) {
  const bool pad = idiom == platform::UserInterfaceIdiom::pad;
  switch (lock) {
    case OrientationLockType::vertical:
      // The tablet's pair of portraits lets effectiveOrientation() keep an upside-down device as
      // it is, while the phone's single portrait always yields portrait.
      return pad ? InterfaceOrientationMask::portrait() |
                       InterfaceOrientationMask::portraitUpsideDown()
                 : InterfaceOrientationMask::portrait();
    case OrientationLockType::horizontal:
      return InterfaceOrientationMask::landscape();
    case OrientationLockType::auto_:
      break;
  }
  return pad ? InterfaceOrientationMask::all() : InterfaceOrientationMask::allButUpsideDown();
}

void InterfaceOrientationControl::applyOrientationMask(InterfaceOrientationMask mask) {
  platform::assertMainThread();
  // Stored before the device access is checked, so orientationMask() reports the new mask even
  // when the device cannot be turned.
  mask_ = mask;
  if (!device_.resolved || !device_.reported || !device_.force) return;
  // Without a status-bar reader the shown orientation is unknown, and the check for an interface
  // outside the mask below then stays false.
  const platform::InterfaceOrientation shown =
      device_.statusBar ? device_.statusBar() : platform::InterfaceOrientation::unknown;
  const DeviceOrientation target = effectiveOrientation(device_.resolved(), mask, shown);
  // Unknown means "leave the device alone": there is no such attitude to turn it to.
  if (target == DeviceOrientation::unknown) return;
  // A device already held as the mask wants may still show an interface the mask no longer
  // allows (turned under a landscape lock, then held upright): asked again, it turns back.
  const bool interfaceOutside =
      shown != platform::InterfaceOrientation::unknown && !mask.contains(shown);
  if (target != device_.reported() || interfaceOutside) device_.force(target);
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
  platform::assertMainThread();
  switch (lock) {
    case OrientationLockType::horizontal:
      return true;
    case OrientationLockType::vertical:
      return false;
    case OrientationLockType::auto_:
      break;
  }
  // Only the automatic lock gets this far. A missing resolver counts as unknown, and if the status
  // bar cannot be read either, the answer is portrait layout.
  const DeviceOrientation r = device_.resolved ? device_.resolved() : DeviceOrientation::unknown;
  if (r == DeviceOrientation::unknown) {
    return device_.statusBar && platform::isLandscape(device_.statusBar());
  }
  return platform::isLandscape(r);
}

}  // namespace korvane
