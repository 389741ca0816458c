#pragma once

// Device: the model, its idiom and its physical orientation.
//
// Invariants:
//   1. orientation() is the last value set by setOrientation() or forceOrientation(); it starts
//      at the profile's initial orientation.
//   2. orientationDidChangeNotification is posted only while generating notifications is on
//      (begin/end calls nest, as on the phone platform) and only when the value changes.
//   3. forceOrientation() always asks the interface to rotate (through the rotation hook), even
//      when the value did not change, because the interface may lag behind the device.

#include <functional>
#include <string>

#include "platform/ui/device_profile.hpp"
#include "platform/ui/interface_orientation.hpp"

namespace platform {

class NotificationCenter;

class Device {
 public:
  /// Posted (no user info) when the device orientation changes.
  static constexpr const char* orientationDidChangeNotification =
      "DeviceOrientationDidChangeNotification";

  Device(DeviceModel model, DeviceOrientation initialOrientation, NotificationCenter& center);

  const DeviceModel& model() const { return model_; }
  UserInterfaceIdiom userInterfaceIdiom() const { return model_.idiom; }
  bool isPhone() const { return model_.isPhone(); }
  bool isPad() const { return model_.isPad(); }
  bool hasSensorHousing() const { return model_.hasSensorHousing; }

  DeviceOrientation orientation() const { return orientation_; }

  void beginGeneratingDeviceOrientationNotifications();
  void endGeneratingDeviceOrientationNotifications();
  bool isGeneratingDeviceOrientationNotifications() const { return generating_ > 0; }

  /// The device was turned (host or test): records it, posts the change while notifications
  /// are generated, and lets the interface follow (autorotation, where the masks allow it).
  void setOrientation(DeviceOrientation orientation);

  /// Sets the orientation as if the device had been turned, posts a change (even while
  /// notifications are not being generated: the caller wants observers to follow) and asks the
  /// interface to rotate.
  void forceOrientation(DeviceOrientation orientation);

  /// Called on every change; the application installs it to rotate its windows.
  void setRotationHandler(std::function<void(DeviceOrientation)> handler) {
    rotationHandler_ = std::move(handler);
  }

 private:
  void post();

  DeviceModel model_;
  DeviceOrientation orientation_;
  NotificationCenter& center_;
  int generating_ = 0;  // nesting count of begin/end calls
  std::function<void(DeviceOrientation)> rotationHandler_;
};

}  // namespace platform
