/*
 * Stores the orientation and passes a change on, first to the notification center's observers and
 * then to the rotation handler. Both setters store the value before telling anyone, so a listener
 * that asks for the orientation gets the new one. The setters and the begin and end calls belong
 * on the main thread.
 */
#include "platform/ui/device.hpp"

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/notification_center.hpp"

namespace platform {

std::string_view toString(DeviceOrientation orientation) {
  switch (orientation) {
    case DeviceOrientation::unknown:
      return "unknown";
    case DeviceOrientation::portrait:
      return "portrait";
    case DeviceOrientation::portraitUpsideDown:
      return "portraitUpsideDown";
    case DeviceOrientation::landscapeLeft:
      return "landscapeLeft";
    case DeviceOrientation::landscapeRight:
      return "landscapeRight";
    case DeviceOrientation::faceUp:
      return "faceUp";
    case DeviceOrientation::faceDown:
      return "faceDown";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from an integer.
  return "unknown";
}

Device::Device(DeviceModel model, DeviceOrientation initialOrientation, NotificationCenter& center)
    : model_(model), orientation_(initialOrientation), center_(center) {}

void Device::beginGeneratingDeviceOrientationNotifications() {
  assertMainThread();
  ++generating_;
}

void Device::endGeneratingDeviceOrientationNotifications() {
  assertMainThread();
  // A surplus end is ignored, so the next begin still turns notifications on.
  if (generating_ > 0) --generating_;
}

void Device::setOrientation(DeviceOrientation orientation) {
  assertMainThread();
  if (orientation == orientation_) return;
  orientation_ = orientation;
  if (isGeneratingDeviceOrientationNotifications()) post();
  if (rotationHandler_) rotationHandler_(orientation);  // the interface follows when allowed
}

void Device::forceOrientation(DeviceOrientation orientation) {
  assertMainThread();
  // Compared before the assignment below, which would make the two equal.
  const bool changed = orientation != orientation_;
  orientation_ = orientation;
  if (changed) post();
  if (rotationHandler_) rotationHandler_(orientation);
}

void Device::post() {
  center_.post(orientationDidChangeNotification);
}

}  // namespace platform
