#pragma once

// A device to test the kit's views and controllers on, without an application: virtual time, a
// fake screen environment of a device profile, and its window holding a root controller; and the
// kit's screen bases made concrete over a given environment.

#include <memory>
#include <utility>

#include "app/kit/screen_environment.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"

namespace korvane::testing {

struct TestDevice {
  explicit TestDevice(const platform::DeviceProfile& profile)
      : screenEnvironment(profile), window(screenEnvironment.makeWindow()) {}

  /// What a screen shown on this device is handed.
  ScreenEnvironment environment() const { return screenEnvironment.value(); }

  /// Shows `root` in the window and lets the first layout run.
  void show(const std::shared_ptr<platform::ViewController>& root) {
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    env.runUntilIdle();
  }

  /// The device turned: the orientation it reports now, posted as the platform does.
  void turn(platform::DeviceOrientation orientation) {
    screenEnvironment.orientation = orientation;
    screenEnvironment.center.post(platform::Device::orientationDidChangeNotification);
  }

  platform::testing::TaskEnvironment env;
  FakeScreenEnvironment screenEnvironment;
  std::shared_ptr<platform::Window> window;
};

/// A kit base (BaseController, ActionViewController, ...) shown in a given environment.
template <typename Base>
class InEnvironment : public Base {
 public:
  explicit InEnvironment(ScreenEnvironment environment = {})
      : environment_(std::move(environment)) {}
  const ScreenEnvironment& environment() const override { return environment_; }

 private:
  ScreenEnvironment environment_;
};

}  // namespace korvane::testing
