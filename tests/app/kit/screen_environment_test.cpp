/*
 * Checks the object through which a screen asks about its device: layout, family, window, insets,
 * orientation and opening of addresses. Its answers come from a control and callbacks placed in
 * it, so the tests either take a filled one from a test device or fill an empty one with lambdas.
 * An environment with nothing in it must still give a harmless answer to the calls tried here.
 */
#include "app/kit/screen_environment.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/kit/orientation_control.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/settings_url.hpp"
#include "tests/app/kit/kit_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::DeviceProfile;
using platform::InterfaceOrientationMask;

TEST(ScreenEnvironmentTest, TheLandscapeLayoutIsTheOrientationControlsAnswer) {
  testing::TestDevice device(DeviceProfile::phone());
  // Turned sideways first, so the false below cannot be put down to an upright device.
  device.turn(DeviceOrientation::landscapeLeft);
  EXPECT_FALSE(device.environment().isLandscape()) << "without a control nothing is landscape";
  testing::FixedOrientationControl control;
  // The control is attached before the environment is taken from the device, and it stays in this
  // scope for as long as the environment refers to it.
  device.screenEnvironment.orientationControl = &control;
  const ScreenEnvironment environment = device.environment();
  EXPECT_FALSE(environment.isLandscape());
  // The environment already exists when the answer changes, so seeing true means the control is
  // asked on each call and not once at creation.
  control.landscape = true;
  EXPECT_TRUE(environment.isLandscape());
}

TEST(ScreenEnvironmentTest, TheDeviceFamilyAndTheWindowAreWhatItWasGiven) {
  struct Row {
    DeviceProfile profile;
    bool phone;
  };
  // Both questions are put to both profiles, so a family that answered yes to both, or to neither,
  // would fail.
  for (const Row& row : {Row{DeviceProfile::phone(), true}, Row{DeviceProfile::tablet(), false}}) {
    testing::TestDevice device(row.profile);
    const ScreenEnvironment environment = device.environment();
    EXPECT_EQ(environment.isPhone(), row.phone) << row.profile.name;
    EXPECT_EQ(environment.isTablet(), !row.phone) << row.profile.name;
    // Window and insets are compared with the device's own, not with fixed numbers, so a change of
    // profile measurements does not break the test.
    EXPECT_EQ(environment.window(), device.window);
    EXPECT_EQ(environment.windowSafeAreaInsets(), device.window->windowSafeAreaInsets());
  }
  // Outside the app: no window to present on, no insets.
  const ScreenEnvironment outside;
  EXPECT_EQ(outside.windowSafeAreaInsets(), platform::EdgeInsets{});
}

TEST(ScreenEnvironmentTest, TheSettingsPageOpensThroughTheSystem) {
  testing::TestDevice device(DeviceProfile::phone());
  const ScreenEnvironment environment = device.environment();
  environment.openAppSettings();
  environment.openURL("https://example.invalid/terms");
  // One comparison of the whole list also checks the order: the settings address first, then the
  // page.
  EXPECT_EQ(
      device.screenEnvironment.openedURLs,
      (std::vector<std::string>{platform::openSettingsURLString, "https://example.invalid/terms"}));
  ScreenEnvironment{}.openAppSettings();  // nothing to open with: nothing happens
}

TEST(ScreenEnvironmentTest, TheEffectiveOrientationIsTheResolvedOneReducedByTheAllowedMask) {
  using platform::InterfaceOrientation;
  // The reported orientation goes through two steps: it is resolved against the window, then
  // reduced by the mask. Face up in a landscapeLeft window resolves to landscapeRight, because
  // device and interface name opposite sides, and the landscape mask lets that pass. Face up in a
  // portrait window resolves to portrait, which the same mask turns into landscapeLeft.
  struct Case {
    DeviceOrientation reported;
    InterfaceOrientation window;
    InterfaceOrientationMask allowed;
    DeviceOrientation effective;
  };
  const Case cases[] = {
      // Face up reads as the window stands, then the mask applies.
      {DeviceOrientation::faceUp, InterfaceOrientation::portrait, InterfaceOrientationMask::all(),
       DeviceOrientation::portrait},
      {DeviceOrientation::faceUp, InterfaceOrientation::portrait,
       InterfaceOrientationMask::landscape(), DeviceOrientation::landscapeLeft},
      {DeviceOrientation::faceUp, InterfaceOrientation::landscapeLeft,
       InterfaceOrientationMask::landscape(), DeviceOrientation::landscapeRight},
      {DeviceOrientation::landscapeRight, InterfaceOrientation::portrait,
       InterfaceOrientationMask::allButUpsideDown(), DeviceOrientation::landscapeRight},
      {DeviceOrientation::landscapeRight, InterfaceOrientation::portrait,
       InterfaceOrientationMask::portrait(), DeviceOrientation::portrait},
      {DeviceOrientation::unknown, InterfaceOrientation::unknown,
       InterfaceOrientationMask::allButUpsideDown(), DeviceOrientation::unknown},
  };
  for (const Case& c : cases) {
    ScreenEnvironment environment;
    // The lambdas refer to the row instead of copying it, which holds because the environment is
    // rebuilt on each pass and ends before the row does.
    environment.deviceOrientation = [&c] { return c.reported; };
    environment.interfaceOrientation = [&c] { return c.window; };
    environment.supportedOrientations = [&c] { return c.allowed; };
    EXPECT_EQ(environment.effectiveOrientation(), c.effective)
        << platform::toString(c.reported) << " in " << static_cast<int>(c.window) << " under "
        << c.allowed.rawValue;
  }
}

}  // namespace
}  // namespace korvane
