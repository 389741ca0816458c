#pragma once

// The orientation the phone's live screens lay themselves out for: the device orientation
// reduced by the interface orientation mask the app allows at the moment.

#include <functional>

#include "platform/ui/interface_orientation.hpp"

namespace korvane {

/// Portrait-and-upside-down lets those two through, anything else is portrait; landscape lets
/// the two landscapes through, anything else is landscape left; all-but-upside-down lets
/// portrait and the landscapes through, anything else is unknown; all lets everything through;
/// portrait only is portrait; any other mask is unknown.
platform::DeviceOrientation effectiveOrientation(platform::DeviceOrientation device,
                                                 platform::InterfaceOrientationMask mask);

/// Where a screen reads the effective orientation from, asked afresh at every use.
using OrientationSource = std::function<platform::DeviceOrientation()>;

/// The installed application's: its resolved device orientation and the orientations it
/// supports for its key window.
OrientationSource applicationOrientationSource();

/// True for landscape left and landscape right.
bool isLandscapeOrientation(platform::DeviceOrientation orientation);

}  // namespace korvane
