/*
 * Checks which orientations the launch screen allows on phone and tablet, and what the tablet's
 * screen changes when it is turned. A test sets the profile and any stored lock, launches, then
 * finds the screen by type under the window's root controller. The mask comes from the application
 * delegate, the priorities and images from the screen itself.
 */
#include <gtest/gtest.h>

#include "app/modules/launch/launch_view_controller.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/image_view.hpp"
#include "tests/app/startup/shell_fixture.hpp"

namespace shell_test {
namespace {

using korvane::OrientationLockType;
using platform::DeviceOrientation;

// The launch screen stays under the welcome page until consent is given, so a first launch
// keeps it on screen for the test.
class LaunchScreenTest : public ShellFixture {
 protected:
  template <typename Screen>
  std::shared_ptr<Screen> launchScreen() {
    return find<Screen>(delegate->window()->rootViewController());
  }
  // Depth first, the controller itself before its children, so the first match on the way down
  // wins. Null gives null, which also covers a window with no root controller.
  template <typename Screen>
  static std::shared_ptr<Screen> find(const std::shared_ptr<platform::ViewController>& from) {
    if (!from) return nullptr;
    if (auto screen = std::dynamic_pointer_cast<Screen>(from)) return screen;
    for (const auto& child : from->children()) {
      if (auto screen = find<Screen>(child)) return screen;
    }
    return nullptr;
  }
  unsigned appliedMask() { return delegate->orientation().orientationMask().rawValue; }
  // The lock is stored before launch() so that the app finds it as it starts. The app is left
  // running, so a loop calls quit() before the next round.
  void launchTabletWithLock(OrientationLockType lock) {
    profile = platform::DeviceProfile::tablet();
    korvane::DefaultsStorage(standardDefaults()).setOrientationLockType(lock);
    launch();
  }
};

TEST_F(LaunchScreenTest, APhoneHeldSidewaysShowsTheLaunchScreenUpright) {
  launch();
  app->device().setOrientation(DeviceOrientation::landscapeLeft);
  auto screen = launchScreen<korvane::PhoneLaunchViewController>();
  ASSERT_TRUE(screen);
  EXPECT_EQ(appliedMask(), platform::InterfaceOrientationMask::portrait().rawValue);
  EXPECT_EQ(screen->supportedInterfaceOrientations(),
            platform::InterfaceOrientationMask::portrait());
  // The answer follows the device, not the mask: true while it is held in landscape, false once it
  // is back in portrait.
  EXPECT_TRUE(screen->shouldAutorotate()) << "turns back to portrait while held sideways";
  app->device().setOrientation(DeviceOrientation::portrait);
  EXPECT_FALSE(screen->shouldAutorotate());
  EXPECT_EQ(screen->tripLogTabButton->title(platform::ControlState::normal), "Trip Log");
  EXPECT_EQ(screen->tripTabButton->title(platform::ControlState::normal), "Trip");
  EXPECT_EQ(screen->settingsTabButton->title(platform::ControlState::normal), "Settings");
}

TEST_F(LaunchScreenTest, TheTabletFollowsTheOrientationLock) {
  struct Case {
    OrientationLockType lock;
    unsigned mask;
  };
  // The free setting allows what the two locks allow together: 6 | 24 = 30.
  for (const Case c : {Case{OrientationLockType::auto_, 30}, Case{OrientationLockType::vertical, 6},
                       Case{OrientationLockType::horizontal, 24}}) {
    SCOPED_TRACE(static_cast<int>(c.lock));
    launchTabletWithLock(c.lock);
    ASSERT_TRUE(launchScreen<korvane::PadLaunchViewController>());
    EXPECT_EQ(appliedMask(), c.mask);
    quit();
  }
}

TEST_F(LaunchScreenTest, TurningTheTabletSwapsTheBackgroundAndTheLayout) {
  profile = platform::DeviceProfile::tablet();
  profile.screenWidth = 768;
  profile.screenHeight = 1024;
  launch();
  auto screen = launchScreen<korvane::PadLaunchViewController>();
  ASSERT_TRUE(screen);
  EXPECT_DOUBLE_EQ(screen->speedometerWidth, 354);
  auto background = screen->backgroundImageView.lock();
  ASSERT_TRUE(background);
  const auto portraitImage = background->image();
  ASSERT_TRUE(portraitImage);
  // The layout with the higher priority wins, so 750 against 250 selects portrait; turning the
  // tablet exchanges the two numbers.
  EXPECT_EQ(screen->portraitPriority, 750);
  EXPECT_EQ(screen->landscapePriority, 250);

  // The device is turned first, since the rotation attempt goes to the orientation the device
  // reports at that moment.
  app->device().setOrientation(DeviceOrientation::landscapeLeft);
  app->attemptRotationToDeviceOrientation();
  settle();
  EXPECT_EQ(screen->landscapePriority, 750);
  EXPECT_EQ(screen->portraitPriority, 250);
  ASSERT_TRUE(background->image());
  EXPECT_NE(background->image(), portraitImage);

  app->device().setOrientation(DeviceOrientation::portrait);
  app->attemptRotationToDeviceOrientation();
  settle();
  EXPECT_EQ(screen->portraitPriority, 750);
  EXPECT_EQ(background->image(), portraitImage) << "the images are made once and kept";
}

}  // namespace
}  // namespace shell_test
