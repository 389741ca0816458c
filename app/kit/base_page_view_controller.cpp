/*
 * Answers from environment() on each call; a phone with a sensor housing keeps its status bar yet
 * stays portrait only.
 */
#include "app/kit/base_page_view_controller.hpp"

#include "app/kit/common_constants.hpp"

namespace korvane {

bool BasePageViewController::prefersStatusBarHidden() const {
  return CommonConstants::hidesStatusBar(environment());
}

platform::InterfaceOrientationMask BasePageViewController::supportedInterfaceOrientations() const {
  return environment().isPhone() ? platform::InterfaceOrientationMask::portrait()
                                 : platform::InterfaceOrientationMask::all();
}

}  // namespace korvane
