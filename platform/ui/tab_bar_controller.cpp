/*
 * Shows one child controller's view at a time above which a tab bar lies, and keeps the bar, the
 * child list and the content area in step. Taps reach tapTab(), which consults the delegate and
 * then uses setSelectedIndex(), the same path as a selection from code. That path ends in
 * showSelected(), which updates the bar and swaps the views. Controllers may be set before the
 * view exists: only the bar is updated then, and loadView() shows the selection. Selection and
 * controller changes must run on the main thread.
 */
#include "platform/ui/tab_bar_controller.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"

namespace platform {

const std::shared_ptr<TabBar>& TabBarController::tabBar() {
  if (!tabBar_) {
    tabBar_ = std::make_shared<TabBar>();
    // The controller owns the bar and the bar owns this handler, so a strong pointer would keep
    // both alive for good. The controller must already be held by a shared_ptr here, or weakSelf
    // stays empty and taps do nothing.
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    tabBar_->setSelectionHandler([weakSelf](std::size_t index) {
      if (auto self = std::static_pointer_cast<TabBarController>(weakSelf.lock())) {
        self->tapTab(index);
      }
    });
  }
  return tabBar_;
}

void TabBarController::setViewControllers(std::vector<std::shared_ptr<ViewController>> controllers,
                                          bool animated) {
  assertMainThread();
  // Read before controllers_ is replaced, because selected_ is an index into the old list.
  auto previous = selectedViewController();
  for (const auto& old : controllers_) {
    if (std::find(controllers.begin(), controllers.end(), old) != controllers.end()) continue;
    old->willMove(nullptr);
    if (auto view = old->viewIfLoaded(); view && content_ && view->superview() == content_) {
      view->removeFromSuperview();
    }
    old->removeFromParent();
  }
  controllers_ = std::move(controllers);
  std::vector<std::shared_ptr<ViewController>> joined;
  for (const auto& c : controllers_) {
    // A controller kept from the old list is already a child, so it gets neither addChild() nor
    // didMove() again.
    if (c->parent().get() == this) continue;
    addChild(c);
    joined.push_back(c);
  }
  auto kept = std::find(controllers_.begin(), controllers_.end(), previous);
  // The selection follows the controller, not the index: with B shown out of A, B, C, the new list
  // C, B selects 1, and A, C falls back to 0.
  selected_ =
      kept != controllers_.end() ? static_cast<std::size_t>(kept - controllers_.begin()) : 0;
  // Must come before showSelected(), since the bar refuses to select an item it does not hold.
  tabBar()->setItems(tabItems());
  showSelected(previous);
  for (const auto& c : joined) c->didMove(this);
}

std::vector<std::shared_ptr<TabBarItem>> TabBarController::tabItems() {
  std::vector<std::shared_ptr<TabBarItem>> items;
  items.reserve(controllers_.size());
  for (const auto& c : controllers_) items.push_back(c->tabBarItem());
  return items;
}

std::shared_ptr<ViewController> TabBarController::selectedViewController() const {
  return selected_ < controllers_.size() ? controllers_[selected_] : nullptr;
}

void TabBarController::setSelectedIndex(std::size_t index) {
  assertMainThread();
  if (index >= controllers_.size()) return;
  auto previous = selectedViewController();
  selected_ = index;
  showSelected(previous);
}

void TabBarController::setSelectedViewController(
    const std::shared_ptr<ViewController>& controller) {
  auto it = std::find(controllers_.begin(), controllers_.end(), controller);
  if (it != controllers_.end())
    setSelectedIndex(static_cast<std::size_t>(it - controllers_.begin()));
}

void TabBarController::tapTab(std::size_t index) {
  if (index >= controllers_.size()) return;
  // The delegate's callbacks may release this controller or replace its children, so both it and
  // the target are held until the end.
  auto keep = shared_from_this();
  auto target = controllers_[index];
  auto d = delegate();
  if (d && !d->shouldSelect(*this, *target)) return;
  // Checks the index again, as shouldSelect() may have shortened the list.
  setSelectedIndex(index);
  if (d) d->didSelect(*this, *target);
}

void TabBarController::showSelected(const std::shared_ptr<ViewController>& previous) {
  auto current = selectedViewController();
  if (tabBar_) tabBar_->setSelectedItem(current ? current->tabBarItem() : nullptr);
  if (!content_) return;  // loadView shows the selection later
  if (previous && previous != current) {
    if (auto view = previous->viewIfLoaded(); view && view->superview() == content_) {
      view->removeFromSuperview();
    }
  }
  if (current) {
    auto view = current->view();
    view->setFrame(content_->bounds());
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    // Inserted at the back of the content area, and only when it is not there yet, so selecting
    // the current tab again does not re-add its view.
    if (view->superview() != content_) content_->insertSubview(view, 0);
  }
}

void TabBarController::loadView() {
  ViewController::loadView();
  auto root = viewIfLoaded();
  content_ = std::make_shared<View>(root->bounds());
  content_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  root->addSubview(content_);
  // Added after content_, so the bar lies over the content, which fills the whole root view.
  root->addSubview(tabBar());
  placeTabBar();
  showSelected(nullptr);
}

void TabBarController::viewDidLayoutSubviews() {
  auto root = viewIfLoaded();
  if (root && root->bounds().size != placedFor_) placeTabBar();
}

void TabBarController::placeTabBar() {
  auto root = viewIfLoaded();
  if (!root) return;
  const Rect b = root->bounds();
  // With a bottom inset of 34 the bar is 49 + 34 = 83 points tall; in a view 844 points tall it
  // starts at y = 761.
  const double height = TabBar::barHeight + root->safeAreaInsets().bottom;
  tabBar_->setFrame(Rect::make(0, b.height() - height, b.width(), height));
  placedFor_ = b.size;
}

// Members of the base class, defined here so that view_controller.hpp needs no tab types.
const std::shared_ptr<TabBarItem>& ViewController::tabBarItem() {
  // Made on first request with the title of that moment.
  if (!tabBarItem_) tabBarItem_ = std::make_shared<TabBarItem>(title_, nullptr);
  return tabBarItem_;
}

void ViewController::setTabBarItem(std::shared_ptr<TabBarItem> item) {
  tabBarItem_ = std::move(item);
  auto tabs = std::dynamic_pointer_cast<TabBarController>(parent());
  if (!tabs || !tabs->tabBar_) return;
  tabs->tabBar_->setItems(tabs->tabItems());
  auto current = tabs->selectedViewController();
  // Selected again because setItems() drops the selection when the replaced item was the selected
  // one.
  tabs->tabBar_->setSelectedItem(current ? current->tabBarItem() : nullptr);
}

std::shared_ptr<TabBarController> ViewController::tabBarController() const {
  // Starts at the parent, so a tab bar controller does not find itself, and the nearest one up the
  // chain wins.
  for (auto p = parent(); p; p = p->parent()) {
    if (auto tabs = std::dynamic_pointer_cast<TabBarController>(p)) return tabs;
  }
  return nullptr;
}

}  // namespace platform
