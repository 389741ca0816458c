#pragma once

// MainCoordinator: installs the three tabs (trip log, trip, settings) through ITabsController,
// resets a tab's flow when the user leaves it, routes external actions to the right tab and shows
// the start-up alerts (the head-up-display warning, then the location permission request).
//
// State: isHUDWarningAccepted_ (memory only, false at start). The three tab coordinators are made
// once in buildTabs() and never removed.

#include <memory>
#include <vector>

#include "app/kit/coordinator.hpp"
#include "app/kit/main_tabs.hpp"
#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/active_trip/phone/phone_trip_coordinator.hpp"
#include "app/modules/settings/settings_coordinator.hpp"
#include "app/modules/tabs/tabs_controller.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"

namespace platform {
class ViewController;
}  // namespace platform

namespace korvane {

/// What the main coordinator itself uses: the head-up-display warning's setting, the recording
/// that holds the trip tab, and the location updates it starts.
struct MainCoordinatorServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ILocationService> locationService;
};

/// One tab: its controller and its coordinator (which can be reset).
struct MainTab {
  std::shared_ptr<platform::ViewController> controller;
  std::shared_ptr<BaseCoordinator> coordinator;
  ICoordinatorResettable* resettable() const {
    return dynamic_cast<ICoordinatorResettable*>(coordinator.get());
  }
};

class IMainCoordinatorFactory {
 public:
  virtual ~IMainCoordinatorFactory() = default;
  virtual MainTab makeTripLogTab(std::shared_ptr<EditingPanelOperable> panelOperator) = 0;
  virtual MainTab makeTripTab(ITabsController& tabsController) = 0;
  virtual MainTab makeSettingsTab() = 0;
  /// After the controllers are installed: the tab items (the tablet's bar), nothing on a phone.
  virtual void decorateTabs(ITabsController&) {}
};

class MainCoordinator final : public BaseExternalActionCoordinator {
 public:
  MainCoordinator(std::shared_ptr<ITabsController> tabBarWrapper,
                  std::shared_ptr<IMainCoordinatorFactory> factory,
                  MainCoordinatorServices services);

  const std::shared_ptr<ITabsController>& tabBarWrapper() const { return tabBarWrapper_; }
  const std::vector<MainTab>& tabs() const { return tabs_; }
  bool isHUDWarningAccepted() const { return isHUDWarningAccepted_; }

  /// Shows the head-up-display warning, builds the tabs, selects the trip tab; the location
  /// request follows the warning (at once when it is waived).
  void start() override;
  void handle(ExternalAction action) override;
  /// Resets the flow of the tab that was left (animated when the same tab was chosen again).
  void tabDidChange(TabIndices indices);
  void showStartupAlerts();

 private:
  void buildTabs();
  /// Whether the warning is not to be shown: declined for good, or accepted in this run.
  bool isHUDWarningWaived() const;
  void showHUDWarning();

  std::shared_ptr<ITabsController> tabBarWrapper_;
  std::shared_ptr<IMainCoordinatorFactory> factory_;
  MainCoordinatorServices services_;
  bool isHUDWarningAccepted_ = false;
  std::vector<MainTab> tabs_;
};

/// The phone's tabs: a navigation stack for the trip log and the settings; the trip tab is the
/// switchable page container, which the phone tab container learns as its switchableContainer.
class PhoneMainCoordinatorFactory final : public IMainCoordinatorFactory {
 public:
  PhoneMainCoordinatorFactory(TripLogTabServices tripLog, PhoneTripServices trip,
                              SettingsTabServices settings);
  MainTab makeTripLogTab(std::shared_ptr<EditingPanelOperable> panelOperator) override;
  MainTab makeTripTab(ITabsController& tabsController) override;
  MainTab makeSettingsTab() override;

 private:
  TripLogTabServices tripLog_;
  PhoneTripServices trip_;
  SettingsTabServices settings_;
};

/// The tablet's tabs: the same, with the tablet trip screen and tab-bar items.
class PadMainCoordinatorFactory final : public IMainCoordinatorFactory {
 public:
  PadMainCoordinatorFactory(TripLogTabServices tripLog, PadTripServices trip,
                            SettingsTabServices settings);
  MainTab makeTripLogTab(std::shared_ptr<EditingPanelOperable> panelOperator) override;
  MainTab makeTripTab(ITabsController& tabsController) override;
  MainTab makeSettingsTab() override;
  void decorateTabs(ITabsController& tabsController) override;

 private:
  TripLogTabServices tripLog_;
  PadTripServices trip_;
  SettingsTabServices settings_;
};

}  // namespace korvane
