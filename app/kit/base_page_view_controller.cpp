#include "app/kit/base_page_view_controller.hpp"

#include "app/kit/base_controller.hpp"
#include "app/kit/device_family.hpp"

namespace korvane {

bool BasePageViewController::prefersStatusBarHidden() const {
  return hidesStatusBar();
}

platform::InterfaceOrientationMask BasePageViewController::supportedInterfaceOrientations() const {
  return isPhoneFamily() ? platform::InterfaceOrientationMask::portrait()
                         : platform::InterfaceOrientationMask::all();
}

}  // namespace korvane
