/*
 * Answers from the shared application object, looked up again on each call, except
 * hidesStatusBarOn(), which judges the device it is given.
 */
#include "app/kit/device_family.hpp"

#include "platform/ui/application.hpp"

namespace korvane {

platform::Device& currentDevice() {
  return platform::Application::shared().device();
}

platform::Screen& mainScreen() {
  return platform::Application::shared().screen();
}

bool isTabletFamily() {
  return currentDevice().isPad();
}

bool hidesStatusBarOn(const platform::Device& device) {
  return device.isPhone() && !device.hasSensorHousing();
}

}  // namespace korvane
