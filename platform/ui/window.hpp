#pragma once

// Window: the root of a view tree, shown on a screen; holds the root view controller,
// schedules layout passes and receives touches.
//
// Invariants:
//   1. The root controller's view is the window's first subview, sized to the window's bounds
//      with flexible width and height.
//   2. Controllers appear when the window becomes visible (makeKeyAndVisible) or when their
//      view enters the visible window; replacing the root makes the old root disappear first.
//   3. At most one layout pass is queued on the main run loop at a time; it lays out the
//      whole tree.

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/screen.hpp"
#include "platform/ui/touch_dispatcher.hpp"
#include "platform/ui/trait_collection.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class FrameRenderer;
class ViewController;

class Window : public View {
 public:
  using RootChangeHook = std::function<void(const std::shared_ptr<ViewController>& oldRoot,
                                            const std::shared_ptr<ViewController>& newRoot)>;

  /// A window on a screen; without one, the installed application's main screen (if any).
  explicit Window(const Rect& frame, std::shared_ptr<Screen> screen = nullptr);
  ~Window() override;
  static std::shared_ptr<Window> create(const Rect& frame,
                                        std::shared_ptr<Screen> screen = nullptr) {
    return std::make_shared<Window>(frame, std::move(screen));
  }

  Window* asWindow() const override { return const_cast<Window*>(this); }

  const std::shared_ptr<Screen>& screen() const { return screen_; }

  // --- root controller ---
  const std::shared_ptr<ViewController>& rootViewController() const { return root_; }
  void setRootViewController(std::shared_ptr<ViewController> controller);
  /// Runs before the root is replaced (the shell dismisses what the old root presented).
  void setRootChangeHook(RootChangeHook hook) { rootChangeHook_ = std::move(hook); }

  // --- visibility ---
  void makeKeyAndVisible();
  bool isKeyWindow() const { return key_; }
  bool isVisibleWindow() const { return visible_ && !isHidden(); }
  void setKey(bool key) { key_ = key; }

  // --- environment ---
  /// The safe-area insets the screen imposes on this window, in points.
  EdgeInsets windowSafeAreaInsets() const;
  /// Overrides the screen's insets (a test or a host can simulate bars).
  void setSafeAreaOverride(std::optional<EdgeInsets> insets);
  TraitCollection windowTraits() const { return traits_; }
  /// New traits for the whole tree; views report the change (see View invariant 6).
  void setWindowTraits(const TraitCollection& traits);

  // --- drawing ---
  /// The window's frames, each painting only what changed since the last (the renderer's).
  FrameRenderer& frameRenderer();

  // --- layout ---
  void scheduleLayoutPass();
  bool isLayoutPassScheduled() const { return layoutScheduled_; }

  // --- touches (injected by the host or a test; points in window coordinates) ---
  TouchDispatcher& touchDispatcher() { return dispatcher_; }
  std::shared_ptr<Touch> beginTouch(Point location) { return dispatcher_.beginTouch(location); }
  void moveTouch(const std::shared_ptr<Touch>& touch, Point location) {
    dispatcher_.moveTouch(touch, location);
  }
  void endTouch(const std::shared_ptr<Touch>& touch) { dispatcher_.endTouch(touch); }
  /// A tap: down and up at the same point, at the current time.
  void tap(Point location);
  /// A drag through the points, spread evenly over `duration` seconds of touch time (the
  /// clock does not move; the touches carry their own timestamps).
  void pan(const std::vector<Point>& points, TimeInterval duration = 0.3);

  /// Rotates the window to a new size (the application drives it): tells the root controller,
  /// then resizes in one animation, the sheets presented in the window framed again with it.
  void transitionToSize(Size size, const AffineTransform& rotation, TimeInterval duration);

 private:
  void runLayoutPass();

  std::shared_ptr<Screen> screen_;
  std::shared_ptr<ViewController> root_;
  RootChangeHook rootChangeHook_;
  bool key_ = false;
  bool visible_ = false;
  std::optional<EdgeInsets> safeAreaOverride_;
  TraitCollection traits_;
  bool layoutScheduled_ = false;
  TouchDispatcher dispatcher_;
  std::unique_ptr<FrameRenderer> frames_;  // made at the first frame
};

}  // namespace platform
