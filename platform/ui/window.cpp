/*
 * Implements a window as the root of a view tree, tying its root controller, screen, traits,
 * layout and touches together. Installing a controller puts its view at the back of the tree, and
 * becoming visible sends the appearance calls around a first layout. Later layout requests are
 * merged into one pass on the main run loop. A rotation goes to the root controller first and then
 * resizes the tree and its sheets inside the coordinator.
 */
#include "platform/ui/window.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/frame_renderer.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

Window::Window(const Rect& frame, std::shared_ptr<Screen> screen)
    : View(frame), screen_(std::move(screen)), dispatcher_(*this) {
  if (!screen_ && Application::isInstalled()) screen_ = Application::shared().mainScreen();
  if (Application::isInstalled()) {
    traits_ = Application::shared().traitCollection();
  } else if (screen_) {
    traits_.displayScale = screen_->scale();
  }
}

// Defined here, where FrameRenderer is a complete type, because the header only forward-declares
// it and unique_ptr needs the full type to delete it.
Window::~Window() = default;

void Window::setRootViewController(std::shared_ptr<ViewController> controller) {
  assertMainThread();
  if (controller == root_) return;
  if (rootChangeHook_) rootChangeHook_(root_, controller);
  auto old = std::move(root_);
  if (old) {
    // viewIfLoaded() avoids loading a view just to remove it, and the superview check leaves alone
    // a view that has since moved elsewhere.
    if (auto oldView = old->viewIfLoaded(); oldView && oldView->superview().get() == this) {
      oldView->removeFromSuperview();
    }
  }
  root_ = std::move(controller);
  if (!root_) return;
  auto rootView = root_->view();
  rootView->setFrame(bounds());
  rootView->setAutoresizingMask(AutoresizingMask::flexibleWidth | AutoresizingMask::flexibleHeight);
  insertSubview(rootView, std::size_t{0});
}

void Window::makeKeyAndVisible() {
  assertMainThread();
  if (Application::isInstalled()) {
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
  } else {
    key_ = true;
  }
  setHidden(false);
  if (!visible_) {
    visible_ = true;
    beginAppearanceInSubtree(true);
    // Layout sits between the two appearance halves, so viewDidAppear finds the tree laid out.
    layoutIfNeeded();
    endAppearanceInSubtree();
  }
}

EdgeInsets Window::windowSafeAreaInsets() const {
  if (safeAreaOverride_) return *safeAreaOverride_;
  if (!screen_) return EdgeInsets{};
  const EdgeInsets s = screen_->safeAreaInsets();
  const Rect screenBounds = screen_->bounds();
  const Rect f = frame();
  // Each inset is only the part of the screen's inset that the window overlaps. With a screen 800
  // high and a bottom inset of 34, a window ending at 800 gets 34, while one ending at 700 gets
  // -66, clamped to 0.
  return EdgeInsets{std::max(0.0, s.top - f.minY()), std::max(0.0, s.left - f.minX()),
                    std::max(0.0, f.maxY() - (screenBounds.height() - s.bottom)),
                    std::max(0.0, f.maxX() - (screenBounds.width() - s.right))};
}

void Window::setSafeAreaOverride(std::optional<EdgeInsets> insets) {
  safeAreaOverride_ = insets;
  setNeedsLayout();
}

void Window::setWindowTraits(const TraitCollection& traits) {
  if (traits == traits_) return;
  traits_ = traits;
  updateTraitsInSubtree();
}

FrameRenderer& Window::frameRenderer() {
  if (!frames_) frames_ = std::make_unique<FrameRenderer>();
  return *frames_;
}

void Window::scheduleLayoutPass() {
  if (layoutScheduled_) return;
  layoutScheduled_ = true;
  std::weak_ptr<View> weak = weak_from_this();
  if (weak.expired()) {  // still being built: the first pass comes with makeKeyAndVisible
    layoutScheduled_ = false;
    return;
  }
  // The weak capture lets a queued pass do nothing if the window is gone by then.
  RunLoop::main().post([weak] {
    if (auto self = weak.lock()) static_cast<Window*>(self.get())->runLayoutPass();
  });
}

void Window::runLayoutPass() {
  // Cleared before the layout, so a request made during it can queue another pass.
  layoutScheduled_ = false;
  layoutIfNeeded();
}

void Window::tap(Point location) {
  auto touch = dispatcher_.beginTouch(location);
  dispatcher_.endTouch(touch);
}

void Window::pan(const std::vector<Point>& points, TimeInterval duration) {
  if (points.empty()) return;
  const Date start = RunLoop::main().now();
  // Four points over 0.3 s give steps of 0.1 s; a single point makes no moves but still ends after
  // the full duration.
  const double step = points.size() > 1 ? duration / static_cast<double>(points.size() - 1) : 0;
  auto touch = dispatcher_.beginTouch(points.front(), start);
  for (std::size_t i = 1; i < points.size(); ++i) {
    dispatcher_.moveTouch(touch, points[i],
                          start.addingTimeInterval(step * static_cast<double>(i)));
  }
  dispatcher_.endTouch(touch, start.addingTimeInterval(duration));
}

void Window::transitionToSize(Size size, const AffineTransform& rotation, TimeInterval duration) {
  assertMainThread();
  TransitionCoordinator coordinator(duration, rotation);
  if (root_) root_->viewWillTransition(size, coordinator);
  coordinator.run([&] {
    // The frame must change first, since the sheets are framed from the new bounds().
    setFrame(Rect{frame().origin, size});
    if (root_) root_->presentationAreaDidChange(bounds());
    layoutIfNeeded();
  });
}

}  // namespace platform
