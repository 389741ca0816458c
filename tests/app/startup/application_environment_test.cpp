/*
 * Checks the adapter that presents the running application to screens as a ScreenEnvironment, and
 * the device access used by the orientation control. Some answers are plain values, such as the
 * idiom and the sensor housing, while others are calls whose result follows later changes to the
 * application. The tests therefore build the environment first, then change the device, control or
 * window and ask again. Each test or table row creates its own task environment, notification
 * center and application, in that order.
 */
#include "app/startup/application_environment.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/maps/map_tile_source.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/settings_url.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/kit/fake_screen_environment.hpp"

namespace korvane {
namespace {

using platform::DeviceOrientation;
using platform::DeviceProfile;

TEST(ApplicationEnvironmentTest, EveryAnswerIsTheApplicationsAndTheTilesAreTheAssemblys) {
  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  auto app = platform::Application::create(DeviceProfile::tablet(), center);
  // Handed over by address and changed later through this variable, so it is declared before the
  // environment that uses it.
  testing::FixedOrientationControl control;
  const auto tiles = std::make_shared<testing::EmptyTileSource>();
  const ScreenEnvironment environment = screenEnvironmentOf(*app, &control, tiles);

  EXPECT_EQ(environment.notificationCenter, &center);
  EXPECT_EQ(environment.screen, app->mainScreen());
  EXPECT_EQ(environment.idiom, platform::UserInterfaceIdiom::pad);
  EXPECT_TRUE(environment.isTablet());
  EXPECT_FALSE(environment.hasSensorHousing);
  EXPECT_EQ(environment.tileSource, tiles);
  app->device().setOrientation(DeviceOrientation::landscapeRight);
  EXPECT_EQ(environment.deviceOrientation(), DeviceOrientation::landscapeRight);

  // The device was just turned to landscapeRight, yet this is still false: isLandscape() follows
  // the orientation control, not the device.
  EXPECT_FALSE(environment.isLandscape());
  control.landscape = true;
  EXPECT_TRUE(environment.isLandscape());

  // No key window yet: nothing to present on and no insets; then the shown one.
  EXPECT_EQ(environment.window(), nullptr);
  EXPECT_EQ(environment.windowSafeAreaInsets(), platform::EdgeInsets{});
  auto window = platform::Window::create(app->screen().bounds());
  window->makeKeyAndVisible();
  // The environment was built before this window existed, so the window has to be looked up at the
  // time of the call.
  EXPECT_EQ(environment.window(), window);

  environment.openAppSettings();
  environment.openURL("https://example.invalid/terms");
  EXPECT_EQ(app->openedURLs(), (std::vector<std::string>{platform::openSettingsURLString,
                                                         "https://example.invalid/terms"}));
}

TEST(ApplicationEnvironmentTest, APhonesSensorHousingIsTheDeviceModels) {
  struct Row {
    DeviceProfile profile;
    bool housing;
  };
  for (const Row& row :
       {Row{DeviceProfile::phone(), true}, Row{DeviceProfile::phoneClassic(), false}}) {
    // Rebuilt for each row, so the second profile meets no application left from the first.
    platform::testing::TaskEnvironment env;
    platform::NotificationCenter center;
    auto app = platform::Application::create(row.profile, center);
    // Both the control and the tiles may be null here; the idiom and housing come from the device
    // profile, and the null tile source is passed on as it is.
    const ScreenEnvironment environment = screenEnvironmentOf(*app, nullptr, nullptr);
    EXPECT_TRUE(environment.isPhone()) << row.profile.name;
    EXPECT_EQ(environment.hasSensorHousing, row.housing) << row.profile.name;
    EXPECT_EQ(environment.tileSource, nullptr);
  }
}

TEST(ApplicationEnvironmentTest, TheOrientationControlTurnsTheInstalledApplicationsDevice) {
  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  auto app = platform::Application::create(DeviceProfile::tablet(), center);
  // Takes no argument, so it must find the application by itself; that is why one is created
  // first.
  const InterfaceOrientationControl::DeviceAccess device = applicationDevice();
  app->device().setOrientation(DeviceOrientation::faceUp);
  // The same faceUp reading gives two answers: reported() returns it unchanged, while resolved()
  // turns it into an orientation a screen can have.
  EXPECT_EQ(device.reported(), DeviceOrientation::faceUp);
  EXPECT_EQ(device.resolved(), DeviceOrientation::portrait) << "face up on an upright screen";
  device.force(DeviceOrientation::landscapeLeft);
  EXPECT_EQ(app->device().orientation(), DeviceOrientation::landscapeLeft);
  // Compared with the application's own value rather than a fixed one, so the check holds whatever
  // force() did to the status bar.
  EXPECT_EQ(device.statusBar(), app->statusBarOrientation());
}

}  // namespace
}  // namespace korvane
