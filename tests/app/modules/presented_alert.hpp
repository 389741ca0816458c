#pragma once

// Finds the alert or action sheet on screen in a tree of view controllers, for tests that answer
// alerts whichever controller presented them.

#include <memory>

#include "platform/ui/alert_controller.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane::testing {

/// The alert presented by `controller`, by what it presents or by any of its children.
inline std::shared_ptr<platform::AlertController> presentedAlert(
    const std::shared_ptr<platform::ViewController>& controller) {
  if (!controller) return nullptr;
  if (auto presented = controller->presentedViewController()) {
    if (auto deeper = presentedAlert(presented)) return deeper;
    if (auto a = std::dynamic_pointer_cast<platform::AlertController>(presented)) return a;
  }
  for (const auto& child : controller->children()) {
    if (auto a = presentedAlert(child)) return a;
  }
  return nullptr;
}

}  // namespace korvane::testing
