/*
 * Checks which status bar style and orientations the navigation and page bases report. The
 * navigation tests push and pop screens with a known style and ask the container each time, while
 * the page tests build a pager on several device profiles.
 */
#include <gtest/gtest.h>

#include "app/kit/base_controller.hpp"
#include "app/kit/base_navigation_controller.hpp"
#include "app/kit/base_page_view_controller.hpp"
#include "app/kit/common_constants.hpp"
#include "tests/app/kit/kit_test_support.hpp"

namespace korvane {
namespace {

using platform::DeviceProfile;
using platform::StatusBarStyle;

// A screen whose status bar style is fixed by the test, so the container's answer reveals which
// screen it asked.
class Styled : public testing::InEnvironment<BaseController> {
 public:
  explicit Styled(StatusBarStyle style) : style_(style) {}
  StatusBarStyle preferredStatusBarStyle() const override { return style_; }

 private:
  StatusBarStyle style_;
};

TEST(BaseNavigationControllerTest, TheStatusBarFollowsTheTopScreen) {
  testing::TestDevice device(DeviceProfile::phone());
  auto nav = std::make_shared<BaseNavigationController>();
  EXPECT_EQ(nav->preferredStatusBarStyle(), StatusBarStyle::lightContent);  // empty stack
  nav->setViewControllers({std::make_shared<Styled>(StatusBarStyle::lightContent)});
  device.show(nav);
  nav->pushViewController(std::make_shared<Styled>(StatusBarStyle::darkContent), false);
  EXPECT_EQ(nav->effectiveStatusBarStyle(), StatusBarStyle::darkContent);
  nav->popViewController(false);
  EXPECT_EQ(nav->effectiveStatusBarStyle(), StatusBarStyle::lightContent);
  EXPECT_TRUE(nav->shouldAutorotate());
  // The mask is 2 + 8 + 16: portrait, which is the phone's 2 below, and two more, without the 4
  // included in the tablet's 30.
  EXPECT_EQ(nav->supportedInterfaceOrientations().rawValue, 26u);
}

TEST(BasePageViewControllerTest, EveryOrientationOnATabletPortraitOnAPhone) {
  struct Row {
    DeviceProfile profile;
    std::uint32_t mask;
  };
  const Row rows[] = {
      {DeviceProfile::tablet(), 30},  // upside down included
      {DeviceProfile::phone(), 2},    // portrait only
      {DeviceProfile::phoneClassic(), 2},
  };
  for (const auto& row : rows) {
    // A new device for each row, because the environment takes its device family from the profile.
    testing::TestDevice device(row.profile);
    testing::InEnvironment<BasePageViewController> pager(device.environment());
    EXPECT_EQ(pager.supportedInterfaceOrientations().rawValue, row.mask) << row.profile.name;
    EXPECT_EQ(pager.preferredStatusBarStyle(), StatusBarStyle::lightContent);
    // Compared with the shared rule for the same environment, so no row needs its own expected
    // value.
    EXPECT_EQ(pager.prefersStatusBarHidden(),
              CommonConstants::hidesStatusBar(device.environment()));
  }
}

}  // namespace
}  // namespace korvane
