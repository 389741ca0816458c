/*
 * Sets up the app's three tabs and decides which one is in front. start() builds them through a
 * factory, one for the phone and one for the tablet, so the coordinator itself does not depend on
 * the device. The tab container reports changes back to tabDidChange(), which resets the flow that
 * was left. The warning and the location start form a small loop: accepting the warning records
 * the fact and runs showStartupAlerts() again, which then takes the other branch.
 */
#include "app/modules/tabs/main_coordinator.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/base_navigation_controller.hpp"
#include "app/kit/decorators.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/styles.hpp"
#include "app/kit/switchable_view_container.hpp"
#include "app/modules/active_trip/pad/pad_trip_coordinator.hpp"
#include "app/modules/active_trip/phone/phone_trip_coordinator.hpp"
#include "app/modules/settings/settings_coordinator.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/modules/trip_log/trip_log_coordinator.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/tab_bar.hpp"
#include "platform/ui/tab_bar_controller.hpp"

namespace korvane {

namespace {

// Each call makes a new controller, so the trip log and the settings keep separate stacks. The
// environment's screen is dereferenced and must not be null.
std::shared_ptr<BaseNavigationController> makeNavigation(const ScreenEnvironment& environment) {
  auto navigation = std::make_shared<BaseNavigationController>();
  NavigationDecorator::decorate(*navigation->navigationBar(),
                                sharedNavigationBarStyle(environment.idiom), *environment.screen);
  return navigation;
}

/// The trip log's tab, alike on both devices.
MainTab makeTripLogNavigationTab(const TripLogTabServices& services,
                                 std::shared_ptr<EditingPanelOperable> panelOperator) {
  // The tab and its coordinator share this one controller: the container shows it and the
  // coordinator drives it.
  auto navigation = makeNavigation(services.environment);
  return {navigation,
          std::make_shared<TripLogCoordinator>(
              navigation,
              std::make_shared<TripLogCoordinatorFactory>(services.tripLog(), services.cloudHelper),
              std::move(panelOperator), services)};
}

/// The settings tab, alike on both devices.
MainTab makeSettingsNavigationTab(const SettingsTabServices& services) {
  auto navigation = makeNavigation(services.environment);
  return {navigation,
          std::make_shared<SettingsCoordinator>(
              navigation, std::make_shared<SettingsCoordinatorFactory>(services), services)};
}

// These actions concern a saved trip and open the trip log; handle() sends the others to the trip
// tab.
bool isShowAction(ExternalAction action) {
  return action == ExternalAction::showLastTripInfo || action == ExternalAction::showLastTripMap ||
         action == ExternalAction::showLastTripSpeedGraph;
}

}  // namespace

MainCoordinator::MainCoordinator(std::shared_ptr<ITabsController> tabBarWrapper,
                                 std::shared_ptr<IMainCoordinatorFactory> factory,
                                 MainCoordinatorServices services)
    : tabBarWrapper_(std::move(tabBarWrapper)),
      factory_(std::move(factory)),
      services_(std::move(services)) {}

void MainCoordinator::start() {
  // The warning takes its turn before the alerts a tab tells as it first appears (the tablet
  // shows the trip log for a moment), which then wait for it.
  const bool warns = !isHUDWarningWaived();
  if (warns) showHUDWarning();
  buildTabs();
  // Selection comes after buildTabs(), when the container has its controllers and the coordinators
  // have started.
  tabBarWrapper_->select(static_cast<int>(MainTabs::trip));
  // Skipped after a warning, because accepting it calls showStartupAlerts() itself. A call here
  // would find the warning still unaccepted and present it a second time.
  if (!warns) showStartupAlerts();
}

bool MainCoordinator::isHUDWarningWaived() const {
  return services_.settings->dontShowHUDAlertAgain() || isHUDWarningAccepted_;
}

void MainCoordinator::buildTabs() {
  // The push order fixes each tab's index: trip log 0, trip 1, settings 2. tabDidChange() indexes
  // by it, decorateTabs() lists its items in it, and the MainTabs values given to select() must
  // agree with it.
  tabs_.clear();
  tabs_.push_back(factory_->makeTripLogTab(tabBarWrapper_->editingPanelOperator()));
  tabs_.push_back(factory_->makeTripTab(*tabBarWrapper_));
  tabs_.push_back(factory_->makeSettingsTab());
  // The coordinator owns the wrapper that stores this callback, so a strong capture would keep
  // both alive. shared_from_this() also means that start() needs a coordinator owned by a
  // shared_ptr.
  std::weak_ptr<MainCoordinator> weak =
      std::static_pointer_cast<MainCoordinator>(shared_from_this());
  tabBarWrapper_->setOnTabChanged([weak](TabIndices indices) {
    if (auto self = weak.lock()) self->tabDidChange(indices);
  });
  std::vector<std::shared_ptr<platform::ViewController>> controllers;
  for (const MainTab& tab : tabs_) controllers.push_back(tab.controller);
  tabBarWrapper_->setControllers(std::move(controllers));
  // The tablet's factory reads the controllers back from the tab bar, so they must be installed by
  // now.
  factory_->decorateTabs(*tabBarWrapper_);
  // Coordinators start last, so their first screens go into controllers that the container already
  // holds.
  for (const MainTab& tab : tabs_) {
    addChild(tab.coordinator);
    tab.coordinator->start();
  }
}

void MainCoordinator::tabDidChange(TabIndices indices) {
  // A report naming a tab outside the three is ignored rather than trusted.
  if (indices.oldIndex < 0 || indices.oldIndex >= static_cast<int>(tabs_.size())) return;
  // Going from 0 to 1 resets the trip log with false; choosing 1 while on 1 resets the trip tab
  // with true. A coordinator that cannot be reset gives null and is left alone. The new index is
  // only compared, so it needs no range check.
  if (auto* resettable = tabs_[static_cast<std::size_t>(indices.oldIndex)].resettable()) {
    resettable->reset(indices.newIndex == indices.oldIndex);
  }
}

void MainCoordinator::handle(ExternalAction action) {
  if (isShowAction(action)) {
    // While a trip is being recorded a show action is dropped whole: the tab stays and the base
    // class does not receive the action.
    if (services_.routeRecorder->state() == RouteManagerState::recording) return;
    tabBarWrapper_->select(static_cast<int>(MainTabs::tripLog));
  } else {
    tabBarWrapper_->select(static_cast<int>(MainTabs::trip));
  }
  // The tab is selected first, so the base class handles the action with the right tab in front.
  BaseExternalActionCoordinator::handle(action);
}

void MainCoordinator::showStartupAlerts() {
  // Reached from start() when the warning is waived, and from the warning's buttons once the flag
  // is set; both go straight to the location start.
  if (isHUDWarningWaived()) {
    services_.locationService->vozudor().start();
  } else {
    showHUDWarning();
  }
}

void MainCoordinator::showHUDWarning() {
  std::weak_ptr<MainCoordinator> weak =
      std::static_pointer_cast<MainCoordinator>(shared_from_this());
  // Makes one handler per button; forGood tells them apart. Both accept the warning for this run,
  // and only the true one also writes the setting.
  auto accept = [weak](bool forGood) {
    return [weak, forGood](platform::AlertAction&) {
      auto self = weak.lock();
      if (!self) return;
      // Must be set before showStartupAlerts() below, which would otherwise present the warning
      // again after each plain acceptance.
      self->isHUDWarningAccepted_ = true;
      if (forGood) self->services_.settings->setDontShowHUDAlertAgain(true);
      self->showStartupAlerts();
    };
  };
  presentAlert(
      *tabBarWrapper_->rootController(), localized(LocalizationKey::alertWarningTitle),
      localized(LocalizationKey::alertHUDWarning), platform::AlertControllerStyle::alert,
      {platform::AlertAction::create(localized(LocalizationKey::actionAccept),
                                     platform::AlertActionStyle::defaultStyle, accept(false)),
       platform::AlertAction::create(localized(LocalizationKey::actionDontShowAgain),
                                     platform::AlertActionStyle::defaultStyle, accept(true))});
}

// --- phone ---

PhoneMainCoordinatorFactory::PhoneMainCoordinatorFactory(TripLogTabServices tripLog,
                                                         PhoneTripServices trip,
                                                         SettingsTabServices settings)
    : tripLog_(std::move(tripLog)), trip_(std::move(trip)), settings_(std::move(settings)) {}

MainTab PhoneMainCoordinatorFactory::makeTripLogTab(
    std::shared_ptr<EditingPanelOperable> panelOperator) {
  return makeTripLogNavigationTab(tripLog_, std::move(panelOperator));
}

MainTab PhoneMainCoordinatorFactory::makeTripTab(ITabsController& tabsController) {
  auto switchable = std::make_shared<SwitchableViewContainer>();
  auto container = std::dynamic_pointer_cast<TabsViewContainer>(tabsController.rootController());
  // The container is dereferenced below and given to the coordinator, so the phone's factory
  // cannot work with another kind of root controller.
  if (!container) platform::fatalError("The phone's trip tab needs the phone tab container");
  auto coordinator = std::make_shared<PhoneTripCoordinator>(
      container, switchable, std::make_shared<PhoneTripCoordinatorFactory>(trip_), trip_.settings,
      trip_.environment);
  // The same switchable container goes to the coordinator, the tab container and the tab itself,
  // so all three act on one object.
  container->setSwitchableContainer(switchable);
  return {switchable, coordinator};
}

MainTab PhoneMainCoordinatorFactory::makeSettingsTab() {
  return makeSettingsNavigationTab(settings_);
}

// --- tablet ---

PadMainCoordinatorFactory::PadMainCoordinatorFactory(TripLogTabServices tripLog,
                                                     PadTripServices trip,
                                                     SettingsTabServices settings)
    : tripLog_(std::move(tripLog)), trip_(std::move(trip)), settings_(std::move(settings)) {}

MainTab PadMainCoordinatorFactory::makeTripLogTab(
    std::shared_ptr<EditingPanelOperable> panelOperator) {
  return makeTripLogNavigationTab(tripLog_, std::move(panelOperator));
}

MainTab PadMainCoordinatorFactory::makeTripTab(ITabsController&) {
  // The screen is both the tab's controller and the one its coordinator works on; the tabs
  // controller is not needed here.
  auto screen = TripViewController::make(trip_);
  return {screen, std::make_shared<PadTripCoordinator>(
                      screen, std::make_shared<PadTripCoordinatorFactory>(trip_), trip_.settings,
                      trip_.environment)};
}

MainTab PadMainCoordinatorFactory::makeSettingsTab() {
  return makeSettingsNavigationTab(settings_);
}

void PadMainCoordinatorFactory::decorateTabs(ITabsController& tabsController) {
  auto tabBar =
      std::dynamic_pointer_cast<platform::TabBarController>(tabsController.rootController());
  // Any other root controller is left undecorated, without an error.
  if (!tabBar) return;
  struct Item {
    LocalizationKey title;
    const char* image;
    const char* selected;
  };
  // Matched to the controllers by position, so this order must follow the one in buildTabs().
  const Item items[] = {
      {LocalizationKey::actionTripLog, "tripLogIconUnselected", "tripLogIconSelected"},
      {LocalizationKey::actionTrip, "tripIconUnselected", "tripIconSelected"},
      {LocalizationKey::actionSettings, "settingsIconUnselected", "settingsIconSelected"}};
  const platform::EdgeInsets insets{0, -6, 0, 6};  // tabBarItemImageInsets
  // Stops at the shorter of the two lists: with two controllers the settings entry goes unused,
  // and a fourth controller would keep its own item.
  for (std::size_t i = 0; i < tabBar->viewControllers().size() && i < 3; ++i) {
    const auto& item = tabBar->viewControllers()[i]->tabBarItem();
    item->setTitle(localized(items[i].title));
    item->setImage(imageNamed(items[i].image));
    item->setSelectedImage(imageNamed(items[i].selected));
    item->setImageInsets(insets);
  }
}

}  // namespace korvane
