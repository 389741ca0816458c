#include "app/modules/tabs/tabs_view_container.hpp"

#include "app/kit/orientation_control.hpp"
#include "app/kit/storyboards.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/database_provider.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/storyboard.hpp"
#include "platform/ui/transformed_frame.hpp"
#include "platform/ui/transition_coordinator.hpp"
#include "tracking/route_time_info.hpp"

namespace korvane {

using platform::InterfaceOrientationMask;
using platform::Rect;

namespace {

constexpr double kAnimation = 0.3;  // seconds

/// Builds the container's view tree and connects its outlets.
void loadContainerView(platform::ViewController& controller) {
  auto& container = dynamic_cast<TabsViewContainer&>(controller);
  const ScreenEnvironment& environment = container.environment();
  auto root = platform::View::create(environment.screen->bounds());
  root->setBackgroundColor(platform::Color::rgb(0, 0, 0));
  auto content = platform::View::create(root->bounds());
  auto panel =
      BottomPanel::create(Rect::make(0, 0, root->bounds().width(), TabsViewContainer::kPanelHeight),
                          LiveScreenEnvironment::of(environment));
  auto transparent = platform::View::create(root->bounds());
  transparent->setBackgroundColor(platform::Color::gray(0, 0.4));
  transparent->setHidden(true);
  auto editing = EditingPanelView::create(environment.idiom);
  editing->setAlpha(0);
  root->addSubview(content);
  root->addSubview(transparent);
  root->addSubview(panel);
  panel->addSubview(editing);
  container.containerView = content;
  container.bottomPanel = panel;
  container.transparentView = transparent;
  container.editingPanel = editing;
  // The two constraints the container's own layout code reads: the panel's top inset (landscape)
  // and its distance from the bottom (raised while the paused sheet shows).
  auto top = panel->topAnchor().constraint(0.0);
  auto bottom = panel->bottomAnchor().constraint(0.0);
  top->setActive(true);
  bottom->setActive(true);
  container.bottomPanelTopConstraint = top;
  container.bottomPanelBottomConstraint = bottom;
  // Constraints are owned by the views in the platform's model; keep them alive with the root.
  root->addConstraint(top);
  root->addConstraint(bottom);
  controller.setView(root);
}

}  // namespace

std::shared_ptr<TabsViewContainer> TabsViewContainer::make(TabsServices services) {
  auto container =
      Storyboards::main(services.environment.idiom).instantiate<TabsViewContainer>(typeName);
  container->controls_ = std::make_shared<TripControls>(TripControlsServices::of(services));
  container->services_ = std::move(services);
  return container;
}

void TabsViewContainer::registerScene() {
  platform::StoryboardRegistry::main().add(
      "Main", std::string(typeName),
      [] {
        return platform::Scene{std::make_shared<TabsViewContainer>(), loadContainerView};
      },
      true);
}

void TabsViewContainer::viewDidLoad() {
  BaseController::viewDidLoad();
  auto self = std::static_pointer_cast<TabsViewContainer>(shared_from_this());
  bottomPanel->setDelegate(std::static_pointer_cast<BottomPanelDelegate>(self));
  if (const auto& route = services_.routeRecorder->route(); route && route->timeInfo()) {
    bottomPanel->setRouteTime(route->timeInfo()->allTime);
  }
  rotationEnabled_ = true;
  recorderSubscription_ =
      services_.routeRecorder->addObserver(std::static_pointer_cast<RouteRecorderObserver>(self));
}

void TabsViewContainer::viewDidAppear(bool animated) {
  BaseController::viewDidAppear(animated);
  applyOrientationLock();
}

void TabsViewContainer::selectTab(int index) {
  const int count = viewControllers_ ? static_cast<int>(viewControllers_->size()) : 0;
  if (index < 0 || index >= count) return;
  if (index != static_cast<int>(visibleControllerType_)) {
    visibleControllerType_ = static_cast<MainTabs>(index);
    updateVisibleController();
  }
  if (onTabSelected_) onTabSelected_(index);
}

void TabsViewContainer::updateVisibleController() {
  loadViewIfNeeded();
  if (visibleControllerType_ != MainTabs::trip) applyOrientationLock();
  const auto index = static_cast<std::size_t>(visibleControllerType_);
  if (viewControllers_ && index < viewControllers_->size()) embed((*viewControllers_)[index]);
  if (bottomPanel->tripLogTabButton) {
    bottomPanel->tripLogTabButton->setSelected(visibleControllerType_ == MainTabs::tripLog);
  }
  if (bottomPanel->tripTabButton) {
    bottomPanel->tripTabButton->setSelected(visibleControllerType_ == MainTabs::trip);
  }
  if (bottomPanel->settingsTabButton) {
    bottomPanel->settingsTabButton->setSelected(visibleControllerType_ == MainTabs::settings);
  }
  const BottomPanel::State wanted =
      visibleControllerType_ == MainTabs::trip
          ? BottomPanel::State::activeRoute(services_.routeRecorder->state())
          : BottomPanel::State::onlyTabbar();
  if (!(bottomPanel->state() == wanted)) {
    bottomPanel->setState(wanted);
    bottomPanel->applyState(Animated::no);
  }
  if (visibleControllerType_ == MainTabs::trip) applyOrientationLock();
  setNeedsStatusBarAppearanceUpdate();
}

void TabsViewContainer::embed(const std::shared_ptr<platform::ViewController>& controller) {
  if (viewControllers_) {
    for (const auto& child : *viewControllers_) {
      if (child->parent()) child->unembedFromParent();
    }
  }
  embedChild(controller, *containerView);
}

void TabsViewContainer::applyOrientationLock() {
  if (!rotationEnabled_) return;
  auto* control = services_.environment.orientationControl;
  if (!control) return;
  // Only the trip tab follows the user's lock; the other tabs stand upright.
  const InterfaceOrientationMask mask =
      visibleControllerType_ == MainTabs::trip
          ? orientationMask(services_.settings->orientationLockType(),
                            platform::UserInterfaceIdiom::phone)
          : InterfaceOrientationMask::portrait();
  control->orientation().applyOrientationMask(mask);
}

void TabsViewContainer::handle(ExternalAction action) {
  // A request does what the panel's button does in the recorder's state, or opens the sheet's
  // end actions.
  const auto tap = [this] { bottomPanelDidTapStartButton(); };
  controls_->handle(action, {tap, tap, tap, [this] {
                               if (!pausedRoutePulley_) return;
                               pausedRoutePulley_->setState(PulleyState::open, Animated::yes);
                               pausedRoutePulley_->showEndActions();
                             }});
}

void TabsViewContainer::bottomPanelDidSelectTab(int index) {
  if (index >= 0 && index <= 2) selectTab(index);
  setNeedsStatusBarAppearanceUpdate();
}

void TabsViewContainer::bottomPanelDidTapStartButton() {
  controls_->toggle(*this, weak_from_this(), [this] { bottomPanel->setRouteTime(0); });
}

void TabsViewContainer::bottomPanelDidSelectPage(int index) {
  if (auto switchable = switchableContainer()) switchable->select(index);
  setNeedsStatusBarAppearanceUpdate();
}

void TabsViewContainer::didUpdate(const trellium::RoutePtr& route) {
  if (route && route->timeInfo()) bottomPanel->setRouteTime(route->timeInfo()->allTime);
}

void TabsViewContainer::didChangeState() {
  updatePausedRoute(Animated::yes);
  const RouteManagerState state = services_.routeRecorder->state();
  if (state == RouteManagerState::recording && visibleControllerType_ != MainTabs::trip) {
    selectTab(MainTabs::trip);
  }
  const BottomPanel::State wanted = BottomPanel::State::activeRoute(state);
  if (bottomPanel->state().isOnlyTabbar() || !(bottomPanel->state() == wanted)) {
    bottomPanel->setState(wanted);
    bottomPanel->applyState(Animated::yes);
  }
}

void TabsViewContainer::setPausedRoutePulley(std::shared_ptr<IPausedTripPulleyController> pulley) {
  pausedRoutePulley_ = std::move(pulley);
  if (!pausedRoutePulley_) return;
  auto sheet = std::dynamic_pointer_cast<platform::ViewController>(pausedRoutePulley_);
  if (!sheet) platform::fatalError("The paused-trip sheet must be a view controller");
  addChild(sheet);
  view()->addSubview(sheet->view());
  updatePausedRoute(Animated::no);
  sheet->didMove(this);
  std::weak_ptr<TabsViewContainer> weak =
      std::static_pointer_cast<TabsViewContainer>(shared_from_this());
  pausedRoutePulley_->setOnStateChanged([weak](PulleyState state) {
    if (auto self = weak.lock()) self->pulleyStateChanged(state);
  });
}

void TabsViewContainer::updatePausedRoute(Animated animated) {
  if (!pausedRoutePulley_) return;
  const RouteManagerState state = services_.routeRecorder->state();
  if (state == RouteManagerState::suspended) {
    if (const auto& route = services_.routeRecorder->route()) {
      pausedRoutePulley_->update(*route);
      pausedRoutePulley_->setState(PulleyState::open, animated);
    }
  } else {
    pausedRoutePulley_->setState(PulleyState::closed, animated);
  }
}

void TabsViewContainer::pulleyStateChanged(PulleyState state) {
  const double offset = state == PulleyState::closed ? 0 : kSheetRevealedHeight + kSheetOffsetExtra;
  if (auto transparent = transparentView.lock()) transparent->setHidden(state != PulleyState::open);
  if (auto bottom = bottomPanelBottomConstraint.lock()) bottom->setConstant(offset);
  bottomPanel->setRouteDraftAvailable(state != PulleyState::closed);
  auto root = view();
  platform::View::animate(kAnimation, [root] {
    root->setNeedsLayout();
    root->layoutIfNeeded();
  });
}

void TabsViewContainer::setExportEnabled(bool enabled) {
  if (auto panel = editingPanel.lock()) panel->exportButton->setEnabled(enabled);
}

void TabsViewContainer::setDeleteEnabled(bool enabled) {
  if (auto panel = editingPanel.lock()) panel->deleteButton->setEnabled(enabled);
}

void TabsViewContainer::showEditingPanel(std::weak_ptr<EditingPanelDelegate> delegate) {
  auto panel = editingPanel.lock();
  if (!panel) return;
  panel->setDelegate(std::move(delegate));
  platform::View::animate(kAnimation, [panel] { panel->setAlpha(1); });
}

void TabsViewContainer::hideEditingPanel() {
  auto panel = editingPanel.lock();
  if (!panel) return;
  platform::View::animate(kAnimation, [panel] { panel->setAlpha(0); });
}

void TabsViewContainer::updateBottomPanelInset() {
  auto top = bottomPanelTopConstraint.lock();
  if (!top) return;
  const ScreenEnvironment& environment = services_.environment;
  auto* control = environment.orientationControl;
  const platform::DeviceOrientation shown = effectiveOrientation(
      environment.resolvedOrientation(),
      control ? control->orientation().orientationMask() : InterfaceOrientationMask::all(),
      environment.windowOrientation());
  // Any other orientation (upside down, unknown) leaves the inset as it was.
  if (platform::isLandscape(shown)) {
    top->setConstant(-environment.windowSafeAreaInsets().left);
  } else if (shown == platform::DeviceOrientation::portrait) {
    top->setConstant(0);
  }
}

void TabsViewContainer::viewWillLayoutSubviews() {
  BaseController::viewWillLayoutSubviews();
  updateBottomPanelInset();
}

void TabsViewContainer::viewDidLayoutSubviews() {
  BaseController::viewDidLayoutSubviews();
  // The scene's layout: the panel along the bottom (above the safe area and the sheet offset),
  // the tab's content above it, the edit bar over the panel's tab strip.
  auto root = view();
  const Rect b = root->bounds();
  const double safeBottom = root->safeAreaInsets().bottom;
  const double lift =
      bottomPanelBottomConstraint.lock() ? bottomPanelBottomConstraint.lock()->constant() : 0;
  // The panel is as tall as the rows it shows: on the trip log and settings tabs only its tab bar.
  const double panelHeight = bottomPanel->contentHeight();
  const double panelTop = b.height() - safeBottom - lift - panelHeight;
  bottomPanel->setFrame(Rect::make(0, panelTop, b.width(), panelHeight + safeBottom));
  containerView->setFrame(Rect::make(0, 0, b.width(), std::max(0.0, panelTop)));
  fitTripPages();
  if (auto transparent = transparentView.lock()) transparent->setFrame(b);
  if (auto panel = editingPanel.lock()) {
    panel->setFrame(bottomPanel->tabBarFrame());
  }
  if (auto sheet = std::dynamic_pointer_cast<platform::ViewController>(pausedRoutePulley_)) {
    root->bringSubviewToFront(sheet->view());
  }
}

void TabsViewContainer::fitTripPages() {
  auto switchable = switchableContainer();
  if (!switchable) return;
  auto pages = switchable->asViewController()->view();
  // The pages take back the turn the shell undoes, so they stand upright in the window however
  // the shell came to be turned (also by a lock applied before the pages existed).
  if (const auto upright = view()->transform().inverted()) pages->setTransform(*upright);
  // Turned with the device, the pages still fill the area above the panel; autoresizing could
  // only move a turned view, so the fit is made again whenever the area changes.
  if (pages->superview() == containerView) {
    platform::setFrameThroughInverseTransform(*pages, containerView->bounds());
  }
}

bool TabsViewContainer::prefersStatusBarHidden() const {
  return BaseController::prefersStatusBarHidden() || isHUDShown_;
}

platform::StatusBarStyle TabsViewContainer::preferredStatusBarStyle() const {
  if (viewControllers_ && !viewControllers_->empty()) {
    if (visibleControllerType_ == MainTabs::tripLog) {
      if (std::dynamic_pointer_cast<platform::NavigationController>(viewControllers_->front())) {
        return viewControllers_->front()->preferredStatusBarStyle();
      }
    } else if (visibleControllerType_ == MainTabs::trip) {
      if (auto switchable = switchableContainer()) {
        return switchable->asViewController()->preferredStatusBarStyle();
      }
    }
  }
  return platform::StatusBarStyle::lightContent;
}

InterfaceOrientationMask TabsViewContainer::supportedInterfaceOrientations() const {
  return rotationEnabled_ ? InterfaceOrientationMask::allButUpsideDown()
                          : InterfaceOrientationMask::portrait();
}

void TabsViewContainer::viewWillTransition(platform::Size size,
                                           platform::TransitionCoordinator& coordinator) {
  // The window turns as a whole; undoing the turn on this view keeps the shell where it was,
  // and applying it to the trip pages (the only part that follows the device) turns them alone.
  // A target that cannot be undone (it collapses the plane) leaves this view's transform alone.
  const platform::AffineTransform target = coordinator.targetTransform();
  std::weak_ptr<TabsViewContainer> weak =
      std::static_pointer_cast<TabsViewContainer>(shared_from_this());
  coordinator.animateAlongsideTransition([weak, target, size] {
    auto self = weak.lock();
    if (!self) return;
    auto& animator = platform::Animator::main();
    animator.beginTransaction();
    auto root = self->view();
    if (const auto undo = target.inverted()) {
      root->setTransform(root->transform().concatenating(*undo));
    }
    // Both views are turned: their frames are set through the turn, so that a quarter turn
    // swaps their bounds' sides instead of only moving them.
    platform::setFrameThroughInverseTransform(*root, Rect::make(0, 0, size.width, size.height));
    self->fitTripPages();
    animator.commitTransaction();
  });
  BaseController::viewWillTransition(size, coordinator);
}

void TabsContainerWrapper::containerDidSelectTab(int index) {
  const int old = selectedIndex_;
  selectedIndex_ = index;
  if (onTabChanged_) onTabChanged_({index, old});
}

void TabsContainerWrapper::setControllers(
    std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) {
  container_->setViewControllers(std::move(controllers));
  container_->updateVisibleController();
}

void TabsContainerWrapper::select(int index) {
  if (index < 0 || index >= kTabCount) return;  // out of range: ignored, nothing reported
  container_->selectTab(static_cast<MainTabs>(index));
  const int old = selectedIndex_;
  selectedIndex_ = index;
  if (onTabChanged_) onTabChanged_({index, old});
}

}  // namespace korvane
