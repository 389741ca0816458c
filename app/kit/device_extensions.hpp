#pragma once

// What the screens ask of the device and the main screen beyond the platform's own answers.

#include "platform/ui/device.hpp"
#include "platform/ui/interface_orientation.hpp"
#include "platform/ui/screen.hpp"

namespace korvane {

/// The device orientation an interface orientation stands upright for (unknown for unknown).
platform::DeviceOrientation uprightDeviceOrientation(platform::InterfaceOrientation interface);

/// The device orientation that says how the interface stands or is about to stand: portrait and
/// the two landscapes pass as reported (the window follows them where it may). Upside down becomes
/// portrait where the window may turn upside down (`allowed`), as it then lays out as portrait;
/// elsewhere it, face up, face down and unknown become the orientation the window stands in
/// (`window`: portrait when upside down, unknown when it has none), so that a sideways window
/// keeps its own side.
platform::DeviceOrientation resolvedOrientation(platform::DeviceOrientation reported,
                                                platform::InterfaceOrientation window,
                                                platform::InterfaceOrientationMask allowed);

/// 0 for a screen 1136 pixels high (natively), 1 for 1334, 2 for any other.
int nativeHeightClass(const platform::Screen& screen);

}  // namespace korvane
