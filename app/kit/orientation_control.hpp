#pragma once

// The app's run-time choice of interface orientations. The application delegate owns one and
// answers the platform's supported-orientations question with its mask; screens set the mask and
// ask whether to lay themselves out in landscape through the delegate, which their environment
// hands them (ScreenEnvironment::orientationControl).
//
// State: `mask_`, all orientations (30) until a screen applies another. Main thread only
// (asserted where the mask is applied or read).

#include <functional>

#include "app/core/settings_types.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/interface_orientation.hpp"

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

  platform::InterfaceOrientationMask orientationMask() const { return mask_; }

  /// Stores the mask and turns the device when the mask's target orientation differs from the
  /// one the device reports, or when the interface stands in an orientation the mask leaves out
  /// (then the device is told its own orientation again, so that the interface follows it).
  void applyOrientationMask(platform::InterfaceOrientationMask mask);

  /// Whether to lay out as landscape under the user's lock: horizontal yes, vertical no, auto by
  /// the resolved device orientation (by the status bar when that is unknown).
  bool isLandscape(OrientationLockType lock) const;

 private:
  DeviceAccess device_;
  platform::InterfaceOrientationMask mask_ = platform::InterfaceOrientationMask::all();
};

/// The orientation a mask lets the interface take, given the resolved device orientation and the
/// orientation the window stands in now: the one the device has where the mask allows it.
/// Portrait-and-upside-down lets those two through, anything else is portrait; landscape lets the
/// two landscapes through, anything else keeps the side the window stands in (landscape left when
/// the window stands upright), as a window held sideways does not turn over; all-but-upside-down
/// lets portrait and the landscapes through, anything else is unknown; all lets everything
/// through; portrait only is portrait; any other mask is unknown. It is both where the control
/// turns the device and how the phone's live screens lay out.
platform::DeviceOrientation effectiveOrientation(platform::DeviceOrientation device,
                                                 platform::InterfaceOrientationMask mask,
                                                 platform::InterfaceOrientation window);

/// The orientations a screen that follows the user's lock allows: on the phone auto is all but
/// upside down (26), vertical portrait (2), horizontal landscape (24); on the tablet auto is all
/// (30), vertical both portraits (6), horizontal landscape (24).
platform::InterfaceOrientationMask orientationMask(OrientationLockType lock,
                                                   platform::UserInterfaceIdiom idiom);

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

}  // namespace korvane
