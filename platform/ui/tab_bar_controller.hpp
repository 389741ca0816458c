#pragma once

// TabBarController: shows one of several child controllers, chosen by a tab bar.
//
// Invariants:
//   1. Every controller of viewControllers() is a child; the bar shows their tabBarItem()s in
//      the same order; only the selected controller's view is in the content area.
//   2. selectedIndex() is a valid index while there are controllers (0 after the first
//      setViewControllers); setting an index out of range is ignored.
//   3. A tap on a tab asks the delegate (shouldSelect), selects, then tells it (didSelect); a
//      selection from code tells no one.
//   4. The bar is placed along the bottom edge when the view is first laid out and when its
//      size changes, not on every pass, so a bar moved off screen by the app stays there.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/tab_bar.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

class TabBarController;

class TabBarControllerDelegate {
 public:
  virtual ~TabBarControllerDelegate() = default;
  virtual bool shouldSelect(TabBarController&, ViewController&) { return true; }
  virtual void didSelect(TabBarController&, ViewController&) {}
};

class TabBarController : public ViewController {
 public:
  TabBarController() = default;

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const {
    return controllers_;
  }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                          bool animated = false);

  std::size_t selectedIndex() const { return selected_; }
  void setSelectedIndex(std::size_t index);
  std::shared_ptr<ViewController> selectedViewController() const;
  void setSelectedViewController(const std::shared_ptr<ViewController>& controller);

  const std::shared_ptr<TabBar>& tabBar();

  std::shared_ptr<TabBarControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<TabBarControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  /// What a tap on tab `index` does (invariant 3); tests and the bar call it.
  void tapTab(std::size_t index);

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::shared_ptr<ViewController> childForStatusBarStyle() const override {
    return selectedViewController();
  }
  std::shared_ptr<ViewController> childForStatusBarHidden() const override {
    return selectedViewController();
  }

 private:
  friend class ViewController;  // setTabBarItem() refreshes the bar

  /// The tab items of the controllers, in order.
  std::vector<std::shared_ptr<TabBarItem>> tabItems();
  void showSelected(const std::shared_ptr<ViewController>& previous);
  void placeTabBar();

  std::vector<std::shared_ptr<ViewController>> controllers_;
  std::size_t selected_ = 0;
  std::shared_ptr<TabBar> tabBar_;
  std::shared_ptr<View> content_;
  Size placedFor_{-1, -1};  // the view size the bar was last placed for (points)
  std::weak_ptr<TabBarControllerDelegate> delegate_;
};

}  // namespace platform
