/*
 * Slides a tab bar out of view or back by shifting its frame by its own height. Neither overload
 * stores a flag: both read the current state from the frames, so a repeated request does not shift
 * the bar again.
 */
#include "app/kit/tab_bar_hiding.hpp"

#include "platform/ui/view.hpp"

namespace korvane {

namespace {

constexpr double kHidingDuration = 0.3;  // seconds

bool isTabBarShown(platform::TabBarController& controller) {
  return controller.tabBar()->frame().intersects(controller.view()->frame());
}

}  // namespace

void setTabBarHidden(platform::TabBarController& controller, bool hidden) {
  // Equal values mean there is work to do: a shown bar asked to hide compares true with true and
  // goes on, while a hidden one compares false with true and returns.
  if (isTabBarShown(controller) != hidden) return;
  auto& bar = *controller.tabBar();
  const double height = bar.frame().height();
  bar.setFrame(bar.frame().offsetBy(0, hidden ? height : -height));
}

void setTabBarHidden(platform::TabBarController& controller, bool hidden, Animated animated) {
  if (isTabBarShown(controller) != hidden) return;
  auto bar = controller.tabBar();
  const double offset = hidden ? bar->frame().height() : -bar->frame().height();
  const platform::Rect target = bar->frame().offsetBy(0, offset);
  auto selected = controller.selectedViewController();
  platform::EdgeInsets insets;
  if (selected) {
    insets = selected->additionalSafeAreaInsets();
    // The inset moves against the bar: hiding a 49-point bar takes 49 off the bottom inset, and
    // showing it adds 49 back.
    insets.bottom -= offset;
  }
  platform::View::animate(animated == Animated::yes ? kHidingDuration : 0, [&] {
    bar->setFrame(target);
    if (selected) {
      selected->setAdditionalSafeAreaInsets(insets);
      // Layout runs inside the block so that the resulting frame changes animate together with the
      // bar.
      selected->view()->layoutIfNeeded();
    }
  });
}

}  // namespace korvane
