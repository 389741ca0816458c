#pragma once

// What the screens ask of the device and the main screen beyond the platform's own answers.

#include "platform/ui/device.hpp"
#include "platform/ui/interface_orientation.hpp"
#include "platform/ui/screen.hpp"

namespace korvane {

/// The reported device orientation with the ones that do not say how the interface stands
/// (upside down, face up, face down) replaced by portrait on a screen narrower than high and by
/// landscape left otherwise; unknown, portrait and the two landscapes pass unchanged.
platform::DeviceOrientation resolvedOrientation(platform::DeviceOrientation reported,
                                                const platform::Screen& screen);

/// 0 for a screen 1136 pixels high (natively), 1 for 1334, 2 for any other.
int nativeHeightClass(const platform::Screen& screen);

}  // namespace korvane
