/*
 * Loads a controller's view on first use, keeps the tree of parent and child controllers, and runs
 * modal presentation with its appearance callbacks. A parent owns its children and a presenter
 * owns what it presents, while the links back are weak. A child passes present() on to its topmost
 * ancestor, as it does dismiss() when it presents nothing itself, so the links sit on roots. Both
 * collect the controllers whose visibility changes, open their transitions, change the window's
 * subviews, and then close the transitions. Completions go through the main animator or run loop.
 */
#include "platform/ui/view_controller.hpp"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/navigation_item.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"

namespace platform {

ViewController::~ViewController() = default;

// view_ is set before viewDidLoad() runs, so a call to view() from that hook returns the same view
// instead of loading again.
std::shared_ptr<View> ViewController::view() {
  assertMainThread();
  if (!view_) {
    loadView();
    if (!view_) view_ = std::make_shared<View>();
    // Needed for the fallback view above, which did not go through setView().
    view_->setViewController(weak_from_this());
    if (!additionalSafeArea_.isZero()) view_->setAdditionalSafeAreaInsets(additionalSafeArea_);
    viewDidLoad();
  }
  return view_;
}

void ViewController::setView(std::shared_ptr<View> view) {
  if (view_) view_->setViewController({});
  view_ = std::move(view);
  if (view_) view_->setViewController(weak_from_this());
}

void ViewController::loadView() {
  if (viewLoader_) {
    auto loader = std::move(viewLoader_);  // runs once, even if it asks for the view again
    // A moved-from std::function has an unspecified state, so it is cleared by hand to make the
    // test above reliable.
    viewLoader_ = nullptr;
    loader(*this);
    if (!view_) fatalError("The view loader of a storyboard scene set no view");
    return;
  }
  const Rect frame = Application::isInstalled() ? Application::shared().screen().bounds() : Rect{};
  setView(std::make_shared<View>(frame));
}

void ViewController::viewWillTransition(Size size, TransitionCoordinator& coordinator) {
  // Iterates over a copy, so a child that adds or removes siblings in its callback does not
  // invalidate the loop.
  for (const auto& child : std::vector(children_)) child->viewWillTransition(size, coordinator);
}

// Repeating the current direction does nothing, but a reversal is accepted: a controller told to
// disappear while appearing gets viewWillDisappear(), and the end call then gives
// viewDidDisappear() with no viewDidAppear() between. The state changes before the hook, so a
// nested call in the same direction returns at once.
void ViewController::beginAppearanceTransition(bool isAppearing, bool animated) {
  appearanceAnimated_ = animated;
  if (isAppearing) {
    if (appearance_ == AppearanceState::appeared || appearance_ == AppearanceState::appearing)
      return;
    appearance_ = AppearanceState::appearing;
    viewWillAppear(animated);
  } else {
    if (appearance_ == AppearanceState::disappeared ||
        appearance_ == AppearanceState::disappearing) {
      return;
    }
    appearance_ = AppearanceState::disappearing;
    viewWillDisappear(animated);
  }
}

// Closes whichever transition is open, with the animated flag saved at its start; with none open
// it does nothing.
void ViewController::endAppearanceTransition() {
  if (appearance_ == AppearanceState::appearing) {
    appearance_ = AppearanceState::appeared;
    viewDidAppear(appearanceAnimated_);
  } else if (appearance_ == AppearanceState::disappearing) {
    appearance_ = AppearanceState::disappeared;
    viewDidDisappear(appearanceAnimated_);
  }
}

// Calls willMove() while the old parent link is already gone and the new one not yet set.
// didMove() is left to the caller, as embedChild() does once the view is in place.
void ViewController::addChild(const std::shared_ptr<ViewController>& child) {
  assertMainThread();
  if (!child || child.get() == this) return;
  if (child->parent().get() == this) return;
  if (child->parent()) child->removeFromParent();
  child->willMove(this);
  children_.push_back(child);
  child->parent_ = weak_from_this();
}

void ViewController::removeFromParent() {
  assertMainThread();
  auto parent = parent_.lock();
  if (!parent) return;
  // The parent's list may hold the last reference, so this one keeps the object alive through
  // didMove().
  auto keep = shared_from_this();
  auto& list = parent->children_;
  list.erase(std::remove(list.begin(), list.end(), keep), list.end());
  parent_.reset();
  didMove(nullptr);
}

// The child must not be null. Its view takes the container's size before it is added, and the
// flexible width and height make it follow later size changes.
void ViewController::embedChild(const std::shared_ptr<ViewController>& child, View& container) {
  addChild(child);
  auto childView = child->view();
  childView->setFrame(container.bounds());
  childView->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                 AutoresizingMask::flexibleHeight);
  container.addSubview(childView);
  child->didMove(this);
}

// Tests view_ rather than calling view(), so leaving a parent never loads a view.
// removeFromParent() sends the closing didMove(nullptr).
void ViewController::unembedFromParent() {
  willMove(nullptr);
  if (view_) view_->removeFromSuperview();
  removeFromParent();
}

void ViewController::setTitle(std::string title) {
  // Copies the title before the move below empties it. An item not made yet picks up title_ in
  // navigationItem().
  if (navigationItem_) navigationItem_->setTitle(title);
  title_ = std::move(title);
}

const std::shared_ptr<NavigationItem>& ViewController::navigationItem() {
  if (!navigationItem_) navigationItem_ = std::make_shared<NavigationItem>(title_);
  return navigationItem_;
}

// A child that presented through its root also reports that controller. The weak askedToPresent_
// is not cleared on dismissal, so the answer counts only while the presenter is still this child's
// topmost ancestor.
std::shared_ptr<ViewController> ViewController::presentedViewController() const {
  if (presented_) return presented_;
  auto asked = askedToPresent_.lock();
  if (!asked) return nullptr;
  const ViewController* top = this;
  while (auto up = top->parent()) top = up.get();  // ancestors are owned elsewhere
  return asked->presentingViewController().get() == top ? asked : nullptr;
}

// Lists parents before children, and searches below controllers that do not match themselves.
// Callers keep the result, because the states it selects by change as soon as the transitions
// begin.
std::vector<std::shared_ptr<ViewController>> ViewController::shownTree(AppearanceState state) {
  std::vector<std::shared_ptr<ViewController>> found;
  if (appearance_ == state && view_ && view_->window() != nullptr) {
    found.push_back(shared_from_this());
  }
  for (const auto& child : children_) {
    auto below = child->shownTree(state);
    found.insert(found.end(), below.begin(), below.end());
  }
  return found;
}

std::shared_ptr<ViewController> ViewController::rootAncestor() {
  auto top = shared_from_this();
  while (auto up = top->parent()) top = std::move(up);
  return top;
}

StatusBarStyle ViewController::effectiveStatusBarStyle() const {
  const ViewController* c = this;
  for (auto child = c->childForStatusBarStyle(); child; child = c->childForStatusBarStyle()) {
    c = child.get();
    // A chain that leads back to this controller ends here, and its own preference is the answer.
    if (c == this) break;
  }
  return c->preferredStatusBarStyle();
}

bool ViewController::effectiveStatusBarHidden() const {
  const ViewController* c = this;
  for (auto child = c->childForStatusBarHidden(); child; child = c->childForStatusBarHidden()) {
    c = child.get();
    if (c == this) break;
  }
  return c->prefersStatusBarHidden();
}

InterfaceOrientationMask ViewController::supportedInterfaceOrientations() const {
  if (Application::isInstalled() && Application::shared().device().isPad()) {
    return InterfaceOrientationMask::all();
  }
  return InterfaceOrientationMask::allButUpsideDown();
}

void ViewController::setAdditionalSafeAreaInsets(const EdgeInsets& insets) {
  // Stored even without a view; view() applies it after loading.
  additionalSafeArea_ = insets;
  if (view_) view_->setAdditionalSafeAreaInsets(insets);
}

namespace {

// What a tablet's form sheet lays over the screen behind it, as alerts dim theirs.
constexpr Color kSheetDimming{0, 0, 0, 0.4};

// Runs the completion when a transition of that kind ends: recorded when animated.
void finishTransition(bool animated, std::function<void()> completion) {
  if (animated) {
    // The animations block is empty: the call serves only to run the completion after the
    // presentation's duration.
    Animator::main().animate(ViewController::presentationDuration, 0, AnimationOptions::none, {},
                             [completion = std::move(completion)](bool) {
                               if (completion) completion();
                             });
  } else if (completion) {
    RunLoop::main().post(std::move(completion));
  }
}

}  // namespace

// On refusal it returns false, drops the completion and leaves the links as they were. With no
// window the links are still set and the view loaded, but nothing is put on screen.
bool ViewController::present(const std::shared_ptr<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
  assertMainThread();
  if (!controller || controller.get() == this) return false;
  // A child presents through the controller that defines the presentation context.
  if (parent()) {
    if (!rootAncestor()->present(controller, animated, std::move(completion))) return false;
    // Recorded only after the root accepted, for presentedViewController().
    askedToPresent_ = controller;
    return true;
  }
  if (presented_ || controller->presentingViewController() || controller->parent()) {
    std::fprintf(stderr, "Warning: attempt to present a view controller on one that %s\n",
                 presented_ ? "is already presenting" : "cannot present it");
    return false;
  }
  // The hooks run below could release the last outside reference to this controller.
  auto keep = shared_from_this();
  auto presenterView = view();
  Window* window = presenterView->window();
  // Linked before controller->view() is called, so the presenter is already known in the presented
  // controller's viewDidLoad().
  presented_ = controller;
  controller->presenting_ = weak_from_this();
  // Sheets float on a tablet's window; elsewhere a popover adapts to an overlay of the screen.
  const bool tablet =
      window != nullptr && window->windowTraits().userInterfaceIdiom == UserInterfaceIdiom::pad;
  if (!tablet && controller->presentationStyle_ == ModalPresentationStyle::popover) {
    controller->presentationStyle_ = ModalPresentationStyle::overFullScreen;
  }
  const bool sheet = controller->presentationStyle_ == ModalPresentationStyle::formSheet ||
                     controller->presentationStyle_ == ModalPresentationStyle::pageSheet ||
                     controller->presentationStyle_ == ModalPresentationStyle::popover;
  // Decides whether the controllers behind get disappearance callbacks. A formSheet on a tablet
  // gives false, as they stay visible around it; the same sheet elsewhere fills the window and
  // gives true. A popover off a tablet has just become overFullScreen, so it gives false.
  const bool coversPresenter = !(sheet && tablet) && controller->presentationStyle_ !=
                                                         ModalPresentationStyle::overFullScreen;
  auto shown = controller->view();
  if (window != nullptr) {
    const Rect area = window->bounds();
    if (sheet && tablet) {
      shown->setFrame(sheetFrame(controller->preferredContentSize(), area));
      // A form or page sheet dims what is behind it and takes the touches there; a popover
      // leaves the screen as it is.
      if (controller->presentationStyle_ != ModalPresentationStyle::popover) {
        // Marks the sheets that presentationAreaDidChange() frames again; popovers stay unmarked.
        controller->framedAsSheet_ = true;
        auto dim = std::make_shared<View>(area);
        dim->setBackgroundColor(kSheetDimming);
        dim->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                 AutoresizingMask::flexibleHeight);
        // Added before the sheet's view, so it lies beneath it.
        window->addSubview(dim);
        controller->dimmingView_ = dim;
      }
    } else {
      shown->setFrame(area);
      shown->setAutoresizingMask(AutoresizingMask::flexibleWidth |
                                 AutoresizingMask::flexibleHeight);
    }
    std::vector<std::shared_ptr<ViewController>> covered;
    if (coversPresenter) covered = shownTree(AppearanceState::appeared);
    for (const auto& c : covered) c->beginAppearanceTransition(false, animated);
    window->addSubview(shown);  // appears with its view entering the window
    for (const auto& c : covered) c->endAppearanceTransition();
  }
  finishTransition(animated, std::move(completion));
  return true;
}

// Centres the sheet and limits it to the area. The preferred size counts only if both sides are
// positive: {300, 0} falls back to 540 by 620, which in a 1024 by 768 area at the origin lands at
// (242, 74).
Rect ViewController::sheetFrame(Size preferred, const Rect& area) {
  Size size = preferred.width > 0 && preferred.height > 0 ? preferred : Size{540, 620};
  size = Size{std::min(size.width, area.width()), std::min(size.height, area.height())};
  return Rect::make(area.midX() - size.width / 2, area.midY() - size.height / 2, size.width,
                    size.height);
}

void ViewController::presentationAreaDidChange(const Rect& area) {
  assertMainThread();
  // Follows the whole chain of presentations; a controller that is no sheet or has no view is
  // skipped, but those above it are still reached.
  for (auto shown = presented_; shown; shown = shown->presented_) {
    auto sheet = shown->viewIfLoaded();
    if (!shown->framedAsSheet_ || !sheet) continue;
    // Asked again: a sheet may want another size in the new orientation.
    sheet->setFrame(sheetFrame(shown->preferredContentSize(), area));
    sheet->setNeedsLayout();  // a sheet of the same size may still lay out by orientation
  }
}

// A controller that presents nothing passes the call on: a child inside a presented controller
// asks its root, which asks its presenter, and the presenter does the work. If nobody is
// presenting, the completion is not called.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
  assertMainThread();
  if (!presented_) {
    if (auto presenter = presenting_.lock()) {
      presenter->dismiss(animated, std::move(completion));
    } else if (parent()) {
      rootAncestor()->dismiss(animated, std::move(completion));
    }
    return;
  }
  auto keep = shared_from_this();
  auto top = presented_;
  // Whatever the presented controller presents goes first, without its own completion.
  if (top->presented_) top->dismiss(false);
  auto shownView = top->viewIfLoaded();
  const bool wasVisible = shownView && shownView->window() != nullptr;
  std::vector<std::shared_ptr<ViewController>> uncovered;
  // Only controllers that had disappeared come back; those behind a tablet sheet stayed appeared
  // and get no second callback.
  if (wasVisible) uncovered = shownTree(AppearanceState::disappeared);
  for (const auto& c : uncovered) c->beginAppearanceTransition(true, animated);
  if (shownView) shownView->removeFromSuperview();  // disappears with its view
  if (top->dimmingView_) std::exchange(top->dimmingView_, nullptr)->removeFromSuperview();
  top->framedAsSheet_ = false;
  for (const auto& c : uncovered) c->endAppearanceTransition();
  // Both links are cut before the completion is scheduled, so it can present again without being
  // refused.
  top->presenting_.reset();
  presented_.reset();
  // What waited for it goes on once the dismissal is over (invariant 10).
  if (!top->whenDismissed_.empty()) {
    // The caller's completion runs first, then the waiting functions in the order they were added.
    // The exchange empties the list, so each runs for one dismissal only.
    completion = [completion = std::move(completion),
                  waiting = std::exchange(top->whenDismissed_, {})] {
      if (completion) completion();
      for (const auto& then : waiting) then();
    };
  }
  finishTransition(animated, std::move(completion));
}

// Only stores the function; it runs at the end of the next dismissal of this controller by its
// presenter.
void ViewController::whenDismissed(std::function<void()> then) {
  assertMainThread();
  if (then) whenDismissed_.push_back(std::move(then));
}

}  // namespace platform
