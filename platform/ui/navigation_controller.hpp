#pragma once

// NavigationController: a stack of controllers with a navigation bar above the top one.
//
// States of the stack and the calls that change it:
//   empty --setViewControllers / push--> one or more controllers
//   n controllers --push--> n+1;  --pop--> n-1 (never below one);  --popToRoot--> 1
// Invariants:
//   1. Every controller of the stack is a child of the navigation controller, in stack order;
//      only the top controller's view is in the content area (the others disappear).
//   2. The bar's items are the navigation items (ViewController::navigationItem()) of the
//      stack, in the same order.
//   3. An animated push or pop is recorded as one animation; the delegate hears didShow when
//      it ends (at once, on the next turn of the run loop, when not animated).
//   4. Pushing a controller already in a stack is refused and logged; popping the last
//      controller does nothing. Either way the stack stays as it is.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/navigation_bar.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

class NavigationController;

class NavigationControllerDelegate {
 public:
  virtual ~NavigationControllerDelegate() = default;
  virtual void willShow(NavigationController&, ViewController&, bool animated) {}
  virtual void didShow(NavigationController&, ViewController&, bool animated) {}
};

class NavigationController : public ViewController {
 public:
  /// Seconds an animated push or pop is recorded for.
  static constexpr double transitionDuration = 0.35;

  NavigationController();
  explicit NavigationController(std::shared_ptr<ViewController> root);

  // --- the stack ---
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return stack_; }
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                          bool animated = false);
  std::shared_ptr<ViewController> topViewController() const;
  /// What the user sees: whatever the top controller presents, else the top controller.
  std::shared_ptr<ViewController> visibleViewController() const;
  void pushViewController(const std::shared_ptr<ViewController>& controller, bool animated);
  /// The popped controller, or null when the stack holds one controller or none.
  std::shared_ptr<ViewController> popViewController(bool animated);
  /// The popped controllers, bottom first.
  std::vector<std::shared_ptr<ViewController>> popToRootViewController(bool animated);
  std::vector<std::shared_ptr<ViewController>> popToViewController(
      const std::shared_ptr<ViewController>& controller, bool animated);

  // --- the bar ---
  const std::shared_ptr<NavigationBar>& navigationBar();
  bool isNavigationBarHidden() const { return barHidden_; }
  void setNavigationBarHidden(bool hidden, bool animated = false);

  std::shared_ptr<NavigationControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<NavigationControllerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  std::shared_ptr<ViewController> childForStatusBarHidden() const override {
    return topViewController();
  }

 private:
  /// Puts `newTop` on screen in place of `oldTop` and tells the delegate.
  void showTop(const std::shared_ptr<ViewController>& oldTop, bool animated);
  void syncBarItems();
  void layoutContent();
  /// Makes the controller a child (once); true when it joined now.
  bool adopt(const std::shared_ptr<ViewController>& controller);
  void adoptStack();
  /// Drops a controller the caller already told willMove(nullptr).
  void release(const std::shared_ptr<ViewController>& controller);

  std::vector<std::shared_ptr<ViewController>> stack_;
  std::shared_ptr<NavigationBar> bar_;
  std::shared_ptr<View> content_;
  bool barHidden_ = false;
  std::weak_ptr<NavigationControllerDelegate> delegate_;
};

}  // namespace platform
