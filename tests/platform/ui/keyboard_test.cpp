#include "platform/ui/keyboard.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace platform {
namespace {

TEST(KeyboardTest, EachHidePostsOneWillHide) {
  NotificationCenter center;
  std::vector<std::string> heard;
  auto token = center.addObserver("", [&](const Notification& n) { heard.push_back(n.name); });
  Keyboard keyboard(center);
  keyboard.hide();  // already hidden: nothing
  keyboard.show();
  keyboard.show();  // a second field taking over: still one keyboard
  EXPECT_TRUE(keyboard.isVisible());
  keyboard.hide();
  keyboard.hide();  // two fields ending at once: one hide
  EXPECT_FALSE(keyboard.isVisible());
  EXPECT_EQ(heard, (std::vector<std::string>{
                       KeyboardNotifications::willShow, KeyboardNotifications::didShow,
                       KeyboardNotifications::willHide, KeyboardNotifications::didHide}));
}

}  // namespace
}  // namespace platform
