#pragma once

// AppCoordinator: the root of the coordinator tree. It runs the launch flow, then loads the trip
// store and shows the tab interface; once the store is loaded it recovers an interrupted
// recording, loads the saved trips and logs the launch analytics. Every ExternalAction enters the
// tree here.
//
// States (currentOptions_ holds the held actions and the launchFinished marker):
//   launching        start(): the launch coordinator is the child; actions are held, each
//                    distinct action once, in arrival order
//   interface shown  launchDidFinish(): the main coordinator is the child; the store is loading
//                    or loaded
//   launch finished  launchFinished inserted: the earliest held action is replayed, the others
//                    are dropped with a log line; later actions go to the children at once
// launchFinished is never removed.
//
// Services go down from here as bundles: one per feature, cut from the container's keys and
// AssembledServices, and each feature's coordinator cuts a screen's bundle from its own. A bundle
// is a plain struct declared beside the code that uses it and holds exactly what that code calls,
// so a screen builds in a test from fakes alone. A member may be empty only where the bundle says
// so (as the geocoder, the cloud helper and the donations may be); every other one is required.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/core/set_actor.hpp"
#include "app/kit/coordinator.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/launch/launch_facade.hpp"
#include "app/modules/tabs/tabs_controller.hpp"
#include "app/startup/dependence_assembly_launch.hpp"
#include "app/startup/injected.hpp"

namespace platform {
class IAnalyticsService;
class Window;
}  // namespace platform

namespace korvane {

class MainCoordinator;
class StoreFailureAlerts;
class WidgetService;

/// A member of the app coordinator's option set: a held action, or the launch-finished marker.
struct AppCoordinatorOption {
  bool launchFinished = false;
  ExternalAction action = ExternalAction::startRecording;  // meaningful when !launchFinished

  static AppCoordinatorOption finished() { return {true, {}}; }
  static AppCoordinatorOption held(ExternalAction a) { return {false, a}; }
  bool operator==(const AppCoordinatorOption& other) const {
    return launchFinished == other.launchFinished && (launchFinished || action == other.action);
  }
};

class AppCoordinator final : public BaseExternalActionCoordinator {
 public:
  using Options = SetActor<AppCoordinatorOption>;

  /// What the launch assembled beyond the container's key table (the store objects, the cloud
  /// helper, the geocoder, the widgets' side; the container holds the rest), the analytics
  /// service the welcome page grants consent on, and the screens' environment, handed beside each
  /// bundle.
  struct Dependencies {
    AssembledServices services;  // its cloud helper may be null
    std::shared_ptr<platform::IAnalyticsService> analyticsService;
    ScreenEnvironment environment;
  };

  /// The background task that covers a store load with a migration, from its start until the
  /// store is loaded or has failed to load.
  static constexpr std::string_view kMigrationTaskName = "NSPersistentStore migration";

  static std::shared_ptr<AppCoordinator> create(std::shared_ptr<platform::Window> window,
                                                Dependencies dependencies);

  /// Activates the watch link, then starts the launch flow.
  void start() override;
  void handle(ExternalAction action) override;
  bool isLaunchFinished() const;
  void didBecomeActive();
  void didEnterBackground();

  const Options& currentOptions() const { return currentOptions_; }
  std::shared_ptr<MainCoordinator> mainCoordinator() const;
  /// The tab interface, once shown.
  const std::shared_ptr<ITabsController>& tabsController() const { return tabsController_; }
  /// True once storeDidLoad() ran.
  bool isStoreLoaded() const { return storeLoaded_; }
  /// The widgets' data keeper: made on first use, once the store has loaded.
  const std::shared_ptr<WidgetService>& widgetService();
  /// The alerts that tell the user about a store that fails.
  const std::shared_ptr<StoreFailureAlerts>& storeAlerts() const { return storeAlerts_; }

 private:
  AppCoordinator(std::shared_ptr<platform::Window> window, Dependencies dependencies);

  void startLaunchFlow();
  void launchDidFinish(const std::weak_ptr<BaseCoordinator>& launchCoordinator);
  void loadStore();
  void showMainInterface();
  /// Tells of the store through the store alerts now, or, before the tab interface is up, as it
  /// comes up (ahead of its own alerts, in the order told). Main thread.
  void tellOfTheStore(std::function<void(StoreFailureAlerts&)> what);
  void storeDidLoad();
  void replayQueuedAction();
  std::optional<ExternalAction> firstQueuedAction() const;

  std::shared_ptr<platform::Window> window_;
  Dependencies dependencies_;
  Options currentOptions_;
  std::shared_ptr<ITabsController> tabsController_;
  std::shared_ptr<StoreFailureAlerts> storeAlerts_;                         // from start() on
  std::vector<std::function<void(StoreFailureAlerts&)>> untoldOfTheStore_;  // tellOfTheStore()
  bool storeLoaded_ = false;
  std::shared_ptr<WidgetService> widgetService_;

  // The services of the container's key table, read on every use; the coordinator cuts the
  // features' bundles from them.
  Injected<InjectedValues::logger> _logger;
  Injected<InjectedValues::databaseProvider> _databaseProvider;
  Injected<InjectedValues::settings> _settings;
  Injected<InjectedValues::unitsProvider> _unitsProvider;
  Injected<InjectedValues::routesService> _routesService;
  Injected<InjectedValues::routeRecorder> _routeRecorder;
  Injected<InjectedValues::locationService> _locationService;
  Injected<InjectedValues::watchSession> _watchSession;
  Injected<InjectedValues::userConsentService> _userConsentService;
  Injected<InjectedValues::notificationsService> _notificationsService;
  Injected<InjectedValues::adService> _adService;
  Injected<InjectedValues::analytics> _analytics;
  Injected<InjectedValues::storeReview> _storeReview;
};

}  // namespace korvane
