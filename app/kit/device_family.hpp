#pragma once

// What the kit asks of the device beyond the phone question (kit_device.hpp): the tablet and
// sensor-housing answers of the device-model catalogue and the main screen, read from the
// installed application (none installed stops the program).

#include "app/kit/kit_device.hpp"

namespace platform {
class Device;
class Screen;
}  // namespace platform

namespace korvane {

platform::Device& currentDevice();
platform::Screen& mainScreen();
bool isTabletFamily();
/// True on a phone without a sensor housing: the only devices that hide the status bar.
bool hidesStatusBarOn(const platform::Device& device);

}  // namespace korvane
