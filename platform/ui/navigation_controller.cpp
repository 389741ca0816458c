/*
 * Keeps a stack of child controllers in step with a navigation bar and a content area. Push, pop
 * and replace edit the stack first, rebuild the bar's items from it, then let showTop swap the
 * views, lay out and schedule the delegate's didShow. A newcomer becomes a child before its view
 * appears; a leaver hears willMove(nullptr) before its view goes and loses its parent afterwards.
 * Until loadView has made the content area, these calls change only the stack, the child links and
 * the bar's items.
 */
#include "platform/ui/navigation_controller.hpp"

#include <algorithm>
#include <cstdio>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/application.hpp"

namespace platform {

NavigationController::NavigationController() = default;

NavigationController::NavigationController(std::shared_ptr<ViewController> root) {
  // A null root leaves the stack empty instead of storing a null entry, which the loops over the
  // stack would dereference.
  if (root) stack_.push_back(std::move(root));  // adopted on first use (needs shared_from_this)
}

std::shared_ptr<ViewController> NavigationController::topViewController() const {
  return stack_.empty() ? nullptr : stack_.back();
}

std::shared_ptr<ViewController> NavigationController::visibleViewController() const {
  auto top = topViewController();
  if (!top) return nullptr;
  auto presented = top->presentedViewController();
  return presented ? presented : top;
}

// Made on first use, so items can be synced before the view loads. The controller owns the bar, so
// the back action holds it weakly; a strong capture would be a cycle. Call this only once a
// shared_ptr owns the controller: earlier, weak_from_this() is empty and the back action would do
// nothing.
const std::shared_ptr<NavigationBar>& NavigationController::navigationBar() {
  if (!bar_) {
    bar_ = std::make_shared<NavigationBar>();
    std::weak_ptr<ViewController> weakSelf = weak_from_this();
    bar_->setBackAction([weakSelf] {
      if (auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock())) {
        self->popViewController(true);
      }
    });
  }
  return bar_;
}

// On true the caller still owes the controller a didMove(this); push delays it until the view is
// shown.
bool NavigationController::adopt(const std::shared_ptr<ViewController>& controller) {
  if (controller->parent().get() == this) return false;
  addChild(controller);
  return true;
}

void NavigationController::adoptStack() {
  for (const auto& controller : stack_) {
    if (adopt(controller)) controller->didMove(this);
  }
}

// The view is removed only while it still sits in the content area: showTop may have taken it out
// already, or it may have moved to another parent view.
void NavigationController::release(const std::shared_ptr<ViewController>& controller) {
  if (auto view = controller->viewIfLoaded(); view && view->superview() == content_) {
    view->removeFromSuperview();
  }
  controller->removeFromParent();
}

void NavigationController::loadView() {
  ViewController::loadView();
  auto root = viewIfLoaded();
  content_ = std::make_shared<View>(root->bounds());
  content_->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  root->addSubview(content_);
  root->addSubview(navigationBar());
  // A stack given to the constructor joins now that the controller can be shared.
  adoptStack();
  syncBarItems();
  // Nothing is in the new content area yet, so there is no old top to remove.
  showTop(nullptr, false);
}

void NavigationController::viewDidLayoutSubviews() {
  layoutContent();
}

// With a top inset of 20, a bar 44 high and a root 480 high, the bar spans 20 to 64 and the
// content gets 64 to 480, a height of 416. With the bar hidden the content starts at 0, under the
// inset. A root shorter than the bar's bottom edge gives height 0, not a negative one.
void NavigationController::layoutContent() {
  auto root = viewIfLoaded();
  if (!root) return;
  const Rect b = root->bounds();
  const double top = root->safeAreaInsets().top;
  bar_->setHidden(barHidden_);
  bar_->setFrame(Rect::make(0, top, b.width(), bar_->preferredHeight()));
  const double contentTop = barHidden_ ? 0 : bar_->frame().maxY();
  content_->setFrame(Rect::make(0, contentTop, b.width(), std::max(0.0, b.height() - contentTop)));
  if (auto current = topViewController(); current && current->isViewLoaded()) {
    current->viewIfLoaded()->setFrame(content_->bounds());
  }
}

void NavigationController::syncBarItems() {
  std::vector<std::shared_ptr<NavigationItem>> items;
  for (const auto& controller : stack_) {
    const auto& item = controller->navigationItem();
    // A title set on the item wins; the controller's title only fills an empty one. Once copied it
    // stays, so a later change of the controller's title is not picked up here.
    if (item->title().empty()) item->setTitle(controller->title());
    items.push_back(item);
  }
  navigationBar()->setItems(std::move(items));
}

void NavigationController::showTop(const std::shared_ptr<ViewController>& oldTop, bool animated) {
  if (!content_) return;  // not loaded: loadView shows the top later
  // The delegate and the view hooks run foreign code that may drop the last owner of this
  // controller.
  auto keep = shared_from_this();
  auto newTop = topViewController();
  auto delegate = delegate_.lock();
  if (newTop && delegate) delegate->willShow(*this, *newTop, animated);
  if (oldTop && oldTop != newTop) {
    if (auto view = oldTop->viewIfLoaded(); view && view->superview() == content_) {
      view->removeFromSuperview();
    }
  }
  if (newTop) {
    auto view = newTop->view();
    view->setFrame(content_->bounds());
    view->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
    if (view->superview() != content_) content_->addSubview(view);
  }
  // The bar's height depends on its top item, so callers sync the items before they come here.
  layoutContent();
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  std::weak_ptr<ViewController> weakTop = newTop;
  // Weak references keep a pending transition from prolonging either controller's life; if one is
  // gone by then, didShow is not sent.
  auto finished = [weakSelf, weakTop, animated] {
    auto self = std::static_pointer_cast<NavigationController>(weakSelf.lock());
    auto top = weakTop.lock();
    if (!self || !top) return;
    if (auto d = self->delegate()) d->didShow(*self, *top, animated);
  };
  if (animated) {
    // The views are already swapped, so the animation has no changes of its own and serves to time
    // didShow.
    Animator::main().animate(transitionDuration, 0, AnimationOptions::none, {},
                             [finished](bool) { finished(); });
  } else {
    // Posted rather than called, so didShow comes after the stack call has returned, and after the
    // didMove a push sends last.
    RunLoop::main().post(finished);
  }
}

void NavigationController::pushViewController(const std::shared_ptr<ViewController>& controller,
                                              bool animated) {
  assertMainThread();
  if (!controller || controller.get() == this) return;
  // Also refuses a child of some other parent. A controller that is already a child here but not
  // in the stack is accepted; adopt then returns false and no second didMove follows.
  if (std::find(stack_.begin(), stack_.end(), controller) != stack_.end() ||
      (controller->parent() && controller->parent().get() != this)) {
    std::fprintf(stderr, "Warning: pushing a view controller that is already in a stack\n");
    return;
  }
  auto oldTop = topViewController();
  adoptStack();
  const bool joined = adopt(controller);
  stack_.push_back(controller);
  syncBarItems();
  showTop(oldTop, animated);
  if (joined) controller->didMove(this);
}

std::shared_ptr<ViewController> NavigationController::popViewController(bool animated) {
  assertMainThread();
  if (stack_.size() < 2) return nullptr;
  auto popped = stack_.back();
  stack_.pop_back();
  syncBarItems();
  popped->willMove(nullptr);
  showTop(popped, animated);
  release(popped);
  return popped;
}

// For a stack A, B, C, D and target B, C and D are copied out and returned, and A, B stay. An
// unknown target, or one already on top, changes nothing. The erase starts behind the target, so
// the reference popToRootViewController passes to the front element stays valid.
std::vector<std::shared_ptr<ViewController>> NavigationController::popToViewController(
    const std::shared_ptr<ViewController>& controller, bool animated) {
  assertMainThread();
  auto it = std::find(stack_.begin(), stack_.end(), controller);
  if (it == stack_.end() || it + 1 == stack_.end()) return {};
  auto oldTop = topViewController();
  std::vector<std::shared_ptr<ViewController>> popped(it + 1, stack_.end());
  stack_.erase(it + 1, stack_.end());
  syncBarItems();
  for (const auto& c : popped) c->willMove(nullptr);
  showTop(oldTop, animated);
  for (const auto& c : popped) release(c);
  return popped;
}

std::vector<std::shared_ptr<ViewController>> NavigationController::popToRootViewController(
    bool animated) {
  if (stack_.empty()) return {};
  return popToViewController(stack_.front(), animated);
}

// Going from A, B, C to A, D with the view loaded: B is released at once, C hears
// willMove(nullptr) but keeps its parent until showTop has removed its view, D is adopted, and A
// is left alone.
void NavigationController::setViewControllers(
    std::vector<std::shared_ptr<ViewController>> controllers, bool animated) {
  assertMainThread();
  auto oldTop = topViewController();
  auto oldStack = stack_;
  stack_ = std::move(controllers);
  for (const auto& c : oldStack) {
    if (std::find(stack_.begin(), stack_.end(), c) == stack_.end()) {
      c->willMove(nullptr);
      if (c == oldTop && content_) continue;  // leaves the screen in showTop first
      release(c);
    }
  }
  adoptStack();
  syncBarItems();
  showTop(oldTop, animated);
  if (oldTop && std::find(stack_.begin(), stack_.end(), oldTop) == stack_.end()) release(oldTop);
}

void NavigationController::setNavigationBarHidden(bool hidden, bool animated) {
  if (barHidden_ == hidden) return;
  // Set before layoutContent, which reads it; without a loaded view the flag simply waits for the
  // first layout.
  barHidden_ = hidden;
  if (animated) {
    Animator::main().animate(ViewController::presentationDuration, [this] { layoutContent(); });
  } else {
    layoutContent();
  }
}

// A member of the base class, defined here so that view_controller.hpp needs no container type.
std::shared_ptr<NavigationController> ViewController::navigationController() const {
  // Starts at the parent, so a navigation controller does not find itself; the nearest enclosing
  // one wins.
  for (auto p = parent(); p; p = p->parent()) {
    if (auto nav = std::dynamic_pointer_cast<NavigationController>(p)) return nav;
  }
  return nullptr;
}

}  // namespace platform
