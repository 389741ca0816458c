#include "app/kit/screen_environment.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kit/orientation_control.hpp"
#include "tests/app/kit/kit_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::DeviceProfile;
using platform::InterfaceOrientationMask;

/// The orientation control a delegate owns, answering landscape as the test says.
class FixedOrientationControl final : public IOrientationControlling {
 public:
  InterfaceOrientationControl& orientation() override { return control_; }
  bool isLandscape() const override { return landscape; }

  bool landscape = false;

 private:
  InterfaceOrientationControl control_{InterfaceOrientationControl::DeviceAccess{}};
};

TEST(ScreenEnvironmentTest, OverTheApplicationEveryAnswerIsTheApplications) {
  testing::TestDevice device(DeviceProfile::tablet());
  FixedOrientationControl control;
  const ScreenEnvironment environment = ScreenEnvironment::of(*device.app, &control);

  EXPECT_EQ(environment.notificationCenter, &device.center);
  EXPECT_EQ(environment.screen, device.app->mainScreen());
  EXPECT_EQ(environment.idiom, platform::UserInterfaceIdiom::pad);
  device.app->device().setOrientation(DeviceOrientation::landscapeRight);
  EXPECT_EQ(environment.deviceOrientation(), DeviceOrientation::landscapeRight);

  EXPECT_FALSE(environment.isLandscape());
  control.landscape = true;
  EXPECT_TRUE(environment.isLandscape());

  EXPECT_FALSE(environment.isDark());
  device.app->setUserInterfaceStyle(platform::UserInterfaceStyle::dark);
  EXPECT_TRUE(environment.isDark());

  // No key window yet: nothing to present on and no insets; then the shown one.
  EXPECT_EQ(environment.window(), nullptr);
  EXPECT_EQ(environment.windowSafeAreaInsets(), platform::EdgeInsets{});
  device.window->makeKeyAndVisible();
  EXPECT_EQ(environment.window(), device.window);

  environment.openSettings();
  environment.openURL("https://example.invalid/terms");
  EXPECT_EQ(device.app->openedURLs(),
            (std::vector<std::string>{platform::Application::openSettingsURLString,
                                      "https://example.invalid/terms"}));
}

TEST(ScreenEnvironmentTest, WithoutAnOrientationControlNothingIsLandscape) {
  testing::TestDevice device(DeviceProfile::phone());
  device.app->device().setOrientation(DeviceOrientation::landscapeLeft);
  EXPECT_FALSE(ScreenEnvironment::of(*device.app, nullptr).isLandscape());
}

TEST(ScreenEnvironmentTest, TheEffectiveOrientationIsTheResolvedOneReducedByTheAllowedMask) {
  struct Case {
    DeviceOrientation reported;
    InterfaceOrientationMask allowed;
    DeviceOrientation effective;
  };
  const Case cases[] = {
      // Face up on a screen higher than wide reads as portrait, then the mask applies.
      {DeviceOrientation::faceUp, InterfaceOrientationMask::all(), DeviceOrientation::portrait},
      {DeviceOrientation::faceUp, InterfaceOrientationMask::landscape(),
       DeviceOrientation::landscapeLeft},
      {DeviceOrientation::landscapeRight, InterfaceOrientationMask::allButUpsideDown(),
       DeviceOrientation::landscapeRight},
      {DeviceOrientation::landscapeRight, InterfaceOrientationMask::portrait(),
       DeviceOrientation::portrait},
      {DeviceOrientation::unknown, InterfaceOrientationMask::allButUpsideDown(),
       DeviceOrientation::unknown},
  };
  const auto screen = std::make_shared<platform::Screen>(DeviceProfile::phone());
  for (const Case& c : cases) {
    ScreenEnvironment environment;
    environment.screen = screen;
    environment.deviceOrientation = [&c] { return c.reported; };
    environment.supportedOrientations = [&c] { return c.allowed; };
    EXPECT_EQ(environment.effectiveOrientation(), c.effective)
        << platform::toString(c.reported) << " under " << c.allowed.rawValue;
  }
}

}  // namespace
}  // namespace korvane
