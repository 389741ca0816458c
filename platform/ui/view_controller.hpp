#pragma once

// ViewController: owns a view, loaded on first use, and reports its life cycle.
//
// States of appearance, and what moves between them:
//   disappeared --beginAppearanceTransition(true)--> appearing --end--> appeared
//   appeared --beginAppearanceTransition(false)--> disappearing --end--> disappeared
// The transitions follow the controller's view: entering a visible window makes it appear,
// leaving one makes it disappear (so a root, a contained child and any later container get
// their calls the same way); a window becoming visible makes its tree appear.
// Invariants:
//   1. view() loads at most once: loadView() then viewDidLoad(); setView() replaces it without
//      calling viewDidLoad again. The base loadView() runs the view loader (set by a storyboard
//      scene) once, if there is one, and otherwise makes a plain view.
//   2. viewWillAppear / viewDidAppear (and the disappear pair) come in pairs, never twice in a
//      row for the same direction.
//   3. addChild() calls the child's willMove(this); removeFromParent() calls didMove(nullptr);
//      the other two calls belong to the caller, as on the phone platform.
//   4. A child has one parent; adding it elsewhere removes it from the old parent first.
//   5. A controller presents at most one controller at a time. Asking one that already
//      presents (or a controller already presented elsewhere) is refused: a warning goes to
//      stderr, nothing changes and the completion does not run, as on the phone platform.
//   6. A child (contained, or inside a navigation, tab or page container) asked to present
//      forwards the request to its root-most ancestor, which defines the presentation context:
//      that ancestor presents (or refuses, per invariant 5) and is the presented controller's
//      presentingViewController(). The child that asked reports it as its
//      presentedViewController() while that ancestor presents it (other children report
//      nothing). dismiss() on a child that presents nothing goes to that ancestor too.
//   7. A presented controller's view covers the presenter's window (full screen) or sits
//      centred at its sheet size, never larger than the window (a sheet on a tablet); a
//      full-screen presentation makes the presenter and its visible descendants disappear until
//      the dismissal. Completions run on the main run loop when the (recorded) transition ends;
//      unanimated ones on the next turn.
//   8. A form or page sheet on a tablet stands in the window it was presented in as it is now:
//      after each turn the window frames every such sheet again for its new bounds, at the size
//      the sheet asks for then, and lays it out again (presentationAreaDidChange). Popovers and
//      alerts place themselves (FloatingController).
//   9. Controllers live on the main thread: view(), containment and presentation assert it
//      (platform::assertMainThread), so a controller subclass needs to say nothing more.
//  10. What waits for a presented controller to go (whenDismissed) runs once, after the
//      completion of the dismissal that took it away, whoever dismissed it (an answer, its
//      presenter, a dismissal of what lies below it); a controller never dismissed runs none.
//  11. A sheet covers the screen under it up to the window's edges, so that no control of that
//      screen shows cut in half beside it: a full-screen presentation covers the window, a
//      tablet's form or page sheet dims the whole window around it (invariant 7), and a sheet
//      that slides up over its superview stands open from edge to edge of it
//      (platform/ui/sheet_frame.hpp, slidingSheetFrame). The one band a sheet may leave is the
//      status bar's, along the window's top, which screens keep free of controls; along a side
//      of a turned window it leaves none. Every sheet is framed again after each turn.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/geometry.hpp"
#include "platform/ui/interface_orientation.hpp"
#include "platform/ui/trait_collection.hpp"
#include "platform/ui/transition_coordinator.hpp"

namespace platform {

class View;
class NavigationItem;
class NavigationController;
class TabBarItem;
class TabBarController;

enum class StatusBarStyle { defaultStyle, lightContent, darkContent };
enum class ModalPresentationStyle {
  automatic,
  fullScreen,
  pageSheet,
  formSheet,
  overFullScreen,
  popover
};
enum class ModalTransitionStyle { coverVertical, flipHorizontal, crossDissolve };

class ViewController : public std::enable_shared_from_this<ViewController> {
 public:
  enum class AppearanceState { disappeared, appearing, appeared, disappearing };

  ViewController() = default;
  virtual ~ViewController();
  ViewController(const ViewController&) = delete;
  ViewController& operator=(const ViewController&) = delete;

  // --- the view ---
  /// The view, loading it first if needed.
  std::shared_ptr<View> view();
  std::shared_ptr<View> viewIfLoaded() const { return view_; }
  bool isViewLoaded() const { return view_ != nullptr; }
  void loadViewIfNeeded() { view(); }
  void setView(std::shared_ptr<View> view);

  // --- life cycle (override; call the base where it forwards) ---
  /// Makes the view; the base runs the view loader if one is set, else makes a plain view as
  /// large as the main screen.
  virtual void loadView();
  /// A function that builds this controller's view tree (ending with setView) when the view is
  /// first asked for; storyboard scenes set it so their outlets connect lazily.
  void setViewLoader(std::function<void(ViewController&)> loader) {
    viewLoader_ = std::move(loader);
  }
  virtual void viewDidLoad() {}
  virtual void viewWillAppear(bool animated) {}
  virtual void viewDidAppear(bool animated) {}
  virtual void viewWillDisappear(bool animated) {}
  virtual void viewDidDisappear(bool animated) {}
  virtual void viewWillLayoutSubviews() {}
  virtual void viewDidLayoutSubviews() {}
  virtual void viewSafeAreaInsetsDidChange() {}
  virtual void traitCollectionDidChange(const TraitCollection& previous) {}
  /// The view is about to change size (rotation); the base forwards to the children.
  virtual void viewWillTransition(Size size, TransitionCoordinator& coordinator);
  virtual void awakeFromNib() {}

  AppearanceState appearanceState() const { return appearance_; }
  /// Sends will-appear or will-disappear (at most once per direction).
  void beginAppearanceTransition(bool isAppearing, bool animated);
  /// Sends the matching did-appear or did-disappear.
  void endAppearanceTransition();

  // --- containment ---
  std::shared_ptr<ViewController> parent() const { return parent_.lock(); }
  const std::vector<std::shared_ptr<ViewController>>& children() const { return children_; }
  void addChild(const std::shared_ptr<ViewController>& child);
  void removeFromParent();
  virtual void willMove(ViewController* parent) {}
  virtual void didMove(ViewController* parent) {}
  /// Adds the child, puts its view into `container` at container's bounds with flexible width
  /// and height, and completes the move: the usual three steps in one call.
  void embedChild(const std::shared_ptr<ViewController>& child, View& container);
  /// The reverse of embedChild: willMove(nullptr), view out, removeFromParent().
  void unembedFromParent();
  /// The nearest ancestor (through parent()) that is a navigation controller, or null.
  std::shared_ptr<NavigationController> navigationController() const;
  /// The nearest ancestor (through parent()) that is a tab bar controller, or null.
  std::shared_ptr<TabBarController> tabBarController() const;

  // --- identity and text ---
  const std::string& title() const { return title_; }
  /// Also the navigation item's title, as a bar shows the item's.
  void setTitle(std::string title);
  /// What a navigation bar shows for this controller; made from the title on first use.
  const std::shared_ptr<NavigationItem>& navigationItem();
  /// What a tab bar shows for this controller; made from the title on first use.
  const std::shared_ptr<TabBarItem>& tabBarItem();
  /// Replaces the tab item; a tab bar controller holding this controller shows the new one.
  void setTabBarItem(std::shared_ptr<TabBarItem> item);

  // --- status bar and rotation ---
  virtual bool prefersStatusBarHidden() const { return false; }
  virtual StatusBarStyle preferredStatusBarStyle() const { return StatusBarStyle::defaultStyle; }
  /// A child whose answer counts instead of this controller's (none by default).
  virtual std::shared_ptr<ViewController> childForStatusBarStyle() const { return nullptr; }
  virtual std::shared_ptr<ViewController> childForStatusBarHidden() const { return nullptr; }
  /// The style after following childForStatusBarStyle() down.
  StatusBarStyle effectiveStatusBarStyle() const;
  bool effectiveStatusBarHidden() const;
  /// Asks the system to read the status bar answers again; counted for tests.
  void setNeedsStatusBarAppearanceUpdate() { ++statusBarUpdates_; }
  int statusBarAppearanceUpdateCount() const { return statusBarUpdates_; }
  virtual bool shouldAutorotate() const { return true; }
  /// All but upside down on a phone, all on a tablet (from the installed application).
  virtual InterfaceOrientationMask supportedInterfaceOrientations() const;

  // --- presentation ---
  std::shared_ptr<ViewController> presentedViewController() const;
  std::shared_ptr<ViewController> presentingViewController() const { return presenting_.lock(); }
  ModalPresentationStyle modalPresentationStyle() const { return presentationStyle_; }
  void setModalPresentationStyle(ModalPresentationStyle style) { presentationStyle_ = style; }
  ModalTransitionStyle modalTransitionStyle() const { return transitionStyle_; }
  void setModalTransitionStyle(ModalTransitionStyle style) { transitionStyle_ = style; }
  /// Presents over this controller, or over its root-most ancestor when it is a child (see
  /// invariants 5 to 7); false when refused.
  bool present(const std::shared_ptr<ViewController>& controller, bool animated,
               std::function<void()> completion = {});
  /// Dismisses what this controller presents, or, when it presents nothing, this controller
  /// from its presenter (a child: what its root-most ancestor presents, or that ancestor).
  /// Everything presented above goes too.
  void dismiss(bool animated, std::function<void()> completion = {});
  /// Runs `then` after this controller, presented now, has been dismissed (invariant 10); several
  /// run in the order they were given.
  void whenDismissed(std::function<void()> then);
  /// Seconds an animated presentation or dismissal is recorded for.
  static constexpr double presentationDuration = 0.3;
  /// Where a sheet of `preferred` size (none: 540 x 620) stands in a window of bounds `area`:
  /// centred, and cut to the area where it is larger (invariant 7).
  static Rect sheetFrame(Size preferred, const Rect& area);
  /// The window this controller presents in now has the bounds `area` (it turned): every form
  /// or page sheet of the presentation chain from here up is framed again and laid out again
  /// (invariant 8). The window calls it on its root controller.
  void presentationAreaDidChange(const Rect& area);

  // --- sizes ---
  const EdgeInsets& additionalSafeAreaInsets() const { return additionalSafeArea_; }
  void setAdditionalSafeAreaInsets(const EdgeInsets& insets);
  virtual Size preferredContentSize() const { return preferredContentSize_; }
  virtual void setPreferredContentSize(Size size) { preferredContentSize_ = size; }

 private:
  /// The top of the parent() chain (this controller when it has no parent).
  std::shared_ptr<ViewController> rootAncestor();
  /// This controller and its descendants whose views are in a window and that are in `state`,
  /// parents first: those a full-screen presentation covers or uncovers.
  std::vector<std::shared_ptr<ViewController>> shownTree(AppearanceState state);

  std::shared_ptr<View> view_;
  std::function<void(ViewController&)> viewLoader_;
  std::shared_ptr<NavigationItem> navigationItem_;
  std::shared_ptr<TabBarItem> tabBarItem_;
  std::weak_ptr<ViewController> parent_;
  std::vector<std::shared_ptr<ViewController>> children_;
  AppearanceState appearance_ = AppearanceState::disappeared;
  bool appearanceAnimated_ = false;
  std::string title_;
  int statusBarUpdates_ = 0;
  EdgeInsets additionalSafeArea_;
  Size preferredContentSize_;
  std::shared_ptr<ViewController> presented_;
  std::weak_ptr<ViewController> presenting_;
  std::shared_ptr<View> dimmingView_;  // behind this controller while a tablet shows it as a sheet
  std::vector<std::function<void()>> whenDismissed_;  // see invariant 10
  bool framedAsSheet_ = false;  // a form or page sheet on a tablet, while presented
  std::weak_ptr<ViewController> askedToPresent_;  // what this child had its ancestor present
  ModalPresentationStyle presentationStyle_ = ModalPresentationStyle::automatic;
  ModalTransitionStyle transitionStyle_ = ModalTransitionStyle::coverVertical;
};

}  // namespace platform
