#include "app/kit/base_controller.hpp"

#include "app/kit/device_family.hpp"
#include "platform/ui/storyboard.hpp"

namespace korvane {

void BaseController::loadView() {
  if (!platform::Storyboard::loadSceneView(*this)) ViewController::loadView();
}

void BaseController::viewDidLoad() {
  ViewController::viewDidLoad();
  localize();
}

bool BaseController::prefersStatusBarHidden() const {
  return hidesStatusBar();
}

bool hidesStatusBar() {
  static const bool hides = hidesStatusBarOn(currentDevice());
  return hides;
}

}  // namespace korvane
