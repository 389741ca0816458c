#include "app/kit/base_controller.hpp"

#include "app/kit/device_family.hpp"

namespace korvane {

void BaseController::viewDidLoad() {
  ViewController::viewDidLoad();
  localize();
}

bool BaseController::prefersStatusBarHidden() const {
  return hidesStatusBar();
}

bool hidesStatusBar() {
  return hidesStatusBarOn(currentDevice());
}

}  // namespace korvane
