#pragma once

// A device to test the kit's views and controllers on: virtual time, an installed application
// for a device profile, and a visible window holding a root controller.

#include <memory>

#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace korvane::testing {

struct TestDevice {
  explicit TestDevice(platform::DeviceProfile profile)
      : app(platform::Application::create(std::move(profile), center)),
        window(platform::Window::create(app->screen().bounds())) {}

  /// Shows `root` in the window and lets the first layout run.
  void show(const std::shared_ptr<platform::ViewController>& root) {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    env.runUntilIdle();
  }

  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  std::shared_ptr<platform::Application> app;
  std::shared_ptr<platform::Window> window;
};

}  // namespace korvane::testing
