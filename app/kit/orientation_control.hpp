#pragma once

// The app's run-time choice of interface orientations. The application delegate owns one and
// answers the platform's supported-orientations question with its mask; screens set the mask and
// ask whether to lay themselves out in landscape through the delegate (orientationControl()).
//
// State: `mask_`, all orientations (30) until a screen applies another. Main thread only.

#include <functional>

#include "app/core/settings_types.hpp"
#include "platform/ui/interface_orientation.hpp"

namespace platform {
class Application;
}  // namespace platform

namespace korvane {

class InterfaceOrientationControl {
 public:
  /// The device the control turns and reads: its reported orientation, the resolved one, a way
  /// to force a new one, and the interface's (status-bar) orientation.
  struct DeviceAccess {
    std::function<platform::DeviceOrientation()> reported;
    std::function<platform::DeviceOrientation()> resolved;
    std::function<void(platform::DeviceOrientation)> force;
    std::function<platform::InterfaceOrientation()> statusBar;
  };

  explicit InterfaceOrientationControl(DeviceAccess device) : device_(std::move(device)) {}
  /// Over the installed application's device.
  static DeviceAccess applicationDevice();

  platform::InterfaceOrientationMask orientationMask() const { return mask_; }

  /// Stores the mask and turns the device when the mask's target orientation differs from the
  /// one the device reports.
  void applyOrientationMask(platform::InterfaceOrientationMask mask);

  /// Whether to lay out as landscape under the user's lock: horizontal yes, vertical no, auto by
  /// the resolved device orientation (by the status bar when that is unknown).
  bool isLandscape(OrientationLockType lock) const;

  /// The device orientation a mask asks for, given the resolved orientation `r` (unknown: leave
  /// the device alone).
  static platform::DeviceOrientation targetOrientation(platform::InterfaceOrientationMask mask,
                                                       platform::DeviceOrientation r);
  /// The tablet's mask for a lock: auto 30, vertical 6, horizontal 24.
  static platform::InterfaceOrientationMask padMask(OrientationLockType lock);

 private:
  DeviceAccess device_;
  platform::InterfaceOrientationMask mask_ = platform::InterfaceOrientationMask::all();
};

/// Whether a turn of the device to `orientation` should relayout under the user's lock: any
/// under auto, portrait ones under vertical, landscape ones under horizontal.
bool orientationLockAllows(OrientationLockType lock, platform::DeviceOrientation orientation);

/// What screens reach through the application's delegate.
class IOrientationControlling {
 public:
  virtual ~IOrientationControlling() = default;
  virtual InterfaceOrientationControl& orientation() = 0;
  virtual bool isLandscape() const = 0;
};

/// The installed application's delegate as an orientation controller; none (no application, or
/// a delegate of another kind) gives null.
IOrientationControlling* orientationControl();

}  // namespace korvane
