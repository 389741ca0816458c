#pragma once

// A device with a visible window whose root controller presents what a test shows.

#include <gtest/gtest.h>

#include <memory>

#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace platform {

template <typename Presenter = ViewController>
class PresentingFixture : public ::testing::Test {
 protected:
  /// Installs an application for the profile and shows the presenter in a full-screen window.
  void standUp(DeviceProfile profile) {
    app = Application::create(std::move(profile), center);
    window = Window::create(app->screen().bounds());
    window->setRootViewController(presenter);
    window->makeKeyAndVisible();
    env.runUntilIdle();
  }

  testing::TaskEnvironment env;
  NotificationCenter center;
  std::shared_ptr<Application> app;
  std::shared_ptr<Presenter> presenter = std::make_shared<Presenter>();
  std::shared_ptr<Window> window;
};

}  // namespace platform
