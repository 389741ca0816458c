/*
 * Ends the base load step with localize(), which therefore runs before the rest of an override
 * that calls it first.
 */
#include "app/kit/base_controller.hpp"

#include "app/kit/common_constants.hpp"

namespace korvane {

void BaseController::viewDidLoad() {
  ViewController::viewDidLoad();
  localize();
}

bool BaseController::prefersStatusBarHidden() const {
  return CommonConstants::hidesStatusBar(environment());
}

}  // namespace korvane
