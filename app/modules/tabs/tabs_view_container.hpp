#pragma once

// TabsViewContainer: the phone's root controller. It embeds the visible tab's controller above
// the bottom panel, runs the start / pause / resume button (with the signal-off and store alerts),
// carries out recording requests from outside, keeps the bottom panel and the paused-trip sheet in
// step with the route recorder, shows the trip log's edit bar and decides rotation and status bar.
//
// States: visibleControllerType_ (starts trip); rotationEnabled_ (false until the view loaded);
// isHUDShown_ (set by the phone trip coordinator while the head-up display shows).
// Invariants:
//   1. At most one of viewControllers_ is a child of containerView at a time: the visible one.
//   2. A selection with an index not below the number of installed controllers changes nothing
//      (none installed counts as zero); every other selection reports through onTabSelected_,
//      also one of the tab already visible.
//   3. The container is a recorder observer from viewDidLoad() to its destruction (the recorder
//      holds observers weakly).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/external_action.hpp"
#include "app/kit/animated.hpp"
#include "app/kit/base_controller.hpp"
#include "app/kit/main_tabs.hpp"
#include "app/modules/active_trip/phone/bottom_panel.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "app/modules/active_trip/phone/phone_trip_host.hpp"
#include "app/modules/active_trip/trip_controls.hpp"
#include "app/modules/tabs/tabs_controller.hpp"
#include "app/modules/trip_log/editing_panel_operable.hpp"
#include "app/modules/trip_log/editing_panel_view.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/ui/layout_constraint.hpp"

namespace platform {
class IActivityDonations;
}  // namespace platform

namespace korvane {

class DatabaseProvider;
class IAnalyticsLogger;
class ILocationService;
class IStoreReview;
class IUserSettings;

/// What the phone's tab container uses: the trip's start gates (location, store), the orientation
/// lock, the recorder it follows, the start and shortcut analytics, the review prompt, where
/// a start on screen is donated, and the environment it applies the lock in.
struct TabsServices {
  std::shared_ptr<DatabaseProvider> databaseProvider;
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ILocationService> locationService;
  std::shared_ptr<IAnalyticsLogger> analytics;
  std::shared_ptr<IStoreReview> storeReview;
  std::shared_ptr<platform::IActivityDonations> activityDonations;  // none: nothing donated
  ScreenEnvironment environment;
};

class TabsViewContainer : public BaseController,
                          public ITabsViewContainer,
                          public IPhoneTripHost,
                          public EditingPanelOperable,
                          public RouteRecorderObserver,
                          public BottomPanelDelegate {
 public:
  static constexpr std::string_view typeName = "TabsViewContainer";
  static constexpr double kPanelHeight = 153;     // points: the bottom panel's nib height
  static constexpr double kSheetOffsetExtra = 5;  // points above the strip

  /// From the storyboard "Main" by its type name.
  static std::shared_ptr<TabsViewContainer> make(TabsServices services);
  /// Registers the scene "TabsViewContainer" of the storyboard "Main".
  static void registerScene();
  // --- outlets (connected by the scene) ---
  std::shared_ptr<BottomPanel> bottomPanel;
  std::shared_ptr<platform::View> containerView;
  std::weak_ptr<platform::LayoutConstraint> bottomPanelTopConstraint;
  std::weak_ptr<platform::LayoutConstraint> bottomPanelBottomConstraint;
  std::weak_ptr<EditingPanelView> editingPanel;
  std::weak_ptr<platform::View> transparentView;

  MainTabs visibleControllerType() const { return visibleControllerType_; }
  const ScreenEnvironment& environment() const override { return services_.environment; }
  bool rotationEnabled() const { return rotationEnabled_; }
  /// The user activity made current when a recording started here (none before).
  const std::optional<platform::UserActivity>& currentUserActivity() const {
    return controls_->currentUserActivity();
  }

  // --- ITabsViewContainer, IPhoneTripHost ---
  bool isHUDShown() const override { return isHUDShown_; }
  void setHUDShown(bool shown) override { isHUDShown_ = shown; }
  std::shared_ptr<ISwitchableContainer> switchableContainer() const override {
    return switchableContainer_.lock();
  }
  void setSwitchableContainer(std::weak_ptr<ISwitchableContainer> container) override {
    switchableContainer_ = std::move(container);
  }
  const std::optional<std::vector<std::shared_ptr<platform::ViewController>>>& viewControllers()
      const override {
    return viewControllers_;
  }
  void setViewControllers(
      std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) override {
    viewControllers_ = std::move(controllers);
  }
  std::shared_ptr<IPausedTripPulleyController> pausedRoutePulley() const override {
    return pausedRoutePulley_;
  }
  void setPausedRoutePulley(std::shared_ptr<IPausedTripPulleyController> pulley) override;
  std::shared_ptr<TripControls> tripControls() const override { return controls_; }
  void setOnTabSelected(std::function<void(int)> callback) override {
    onTabSelected_ = std::move(callback);
  }
  void selectTab(MainTabs tab) override { selectTab(static_cast<int>(tab)); }
  void selectTab(int index);
  void updateVisibleController() override;
  std::shared_ptr<platform::ViewController> asViewController() override {
    return shared_from_this();
  }

  // --- external actions ---
  void handle(ExternalAction action) override;

  // --- bottom panel ---
  void bottomPanelDidSelectTab(int index) override;
  void bottomPanelDidTapStartButton() override;
  void bottomPanelDidSelectPage(int index) override;

  // --- route recorder ---
  void didUpdate(const trellium::RoutePtr& route) override;
  void didChangeState() override;

  // --- edit bar ---
  void setExportEnabled(bool enabled) override;
  void setDeleteEnabled(bool enabled) override;
  void showEditingPanel(std::weak_ptr<EditingPanelDelegate> delegate) override;
  void hideEditingPanel() override;

  // --- life cycle, status bar, rotation ---
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override;
  platform::StatusBarStyle preferredStatusBarStyle() const override;
  bool shouldAutorotate() const override { return !isHUDShown_ && rotationEnabled_; }
  platform::InterfaceOrientationMask supportedInterfaceOrientations() const override;
  /// Keeps the shell (bottom panel included) still on screen while the trip pages turn.
  void viewWillTransition(platform::Size size,
                          platform::TransitionCoordinator& coordinator) override;

  void pulleyStateChanged(PulleyState state);
  void updatePausedRoute(Animated animated);
  void applyOrientationLock();

 private:
  void embed(const std::shared_ptr<platform::ViewController>& controller);
  void updateBottomPanelInset();
  /// The trip pages, turned or not, fill containerView while they are shown in it.
  void fitTripPages();

  TabsServices services_;

  MainTabs visibleControllerType_ = MainTabs::trip;
  bool rotationEnabled_ = false;
  bool isHUDShown_ = false;
  std::weak_ptr<ISwitchableContainer> switchableContainer_;
  std::optional<std::vector<std::shared_ptr<platform::ViewController>>> viewControllers_;
  std::shared_ptr<IPausedTripPulleyController> pausedRoutePulley_;
  std::function<void(int)> onTabSelected_;
  std::shared_ptr<TripControls> controls_;  // shared with the paused-trip sheet
  platform::Subscription recorderSubscription_;
};

/// The phone's adapter to ITabsController. The container tells it of selections through
/// containerDidSelectTab (the app coordinator installs that, holding the wrapper weakly).
class TabsContainerWrapper final : public ITabsController {
 public:
  explicit TabsContainerWrapper(std::shared_ptr<TabsViewContainer> container)
      : container_(std::move(container)) {}

  void containerDidSelectTab(int index);

  void setOnTabChanged(std::function<void(TabIndices)> callback) override {
    onTabChanged_ = std::move(callback);
  }
  std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers()
      const override {
    return container_->viewControllers();
  }
  void setControllers(
      std::optional<std::vector<std::shared_ptr<platform::ViewController>>> controllers) override;
  std::shared_ptr<platform::ViewController> rootController() const override { return container_; }
  std::shared_ptr<EditingPanelOperable> editingPanelOperator() const override { return container_; }
  /// 0 to 2: the container selects (and reports), then this reports (index, index). An index out
  /// of range is ignored: no report, no screen change.
  void select(int index) override;
  int selectedIndex() const { return selectedIndex_; }
  const std::shared_ptr<TabsViewContainer>& container() const { return container_; }

 private:
  std::function<void(TabIndices)> onTabChanged_;
  std::shared_ptr<TabsViewContainer> container_;
  int selectedIndex_ = 0;
};

}  // namespace korvane
