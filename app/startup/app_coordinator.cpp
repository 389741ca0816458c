/*
 * Takes the app from a blank window through the launch flow to the tabs, and holds outside actions
 * until there is something to receive them. start() makes the store alerts and the launch child;
 * when that child finishes, launchDidFinish() loads the store, builds the tabs and inserts the
 * finished marker, whose reaction replays one held action. The load ends in storeDidLoad() either
 * before the tabs are built or, with a migration, from a callback. Store messages that come before
 * the tabs wait in untoldOfTheStore_. Callbacks hold the coordinator weakly, so none keeps it
 * alive.
 */
#include "app/startup/app_coordinator.hpp"

#include <source_location>
#include <utility>

#include "app/bridge/queued_points_reader.hpp"
#include "app/bridge/watch_session.hpp"
#include "app/bridge/widget_service.hpp"
#include "app/core/analytics_logging.hpp"
#include "app/core/app_log_writer.hpp"
#include "app/kit/base_controller.hpp"
#include "app/kit/styles.hpp"
#include "app/modules/active_trip/store_failure_alerts.hpp"
#include "app/modules/launch/launch_coordinator.hpp"
#include "app/modules/tabs/main_coordinator.hpp"
#include "app/modules/tabs/tab_bar_controller_wrapper.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/services/advertisement_service.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/store_review_helper.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/system_version.hpp"
#include "platform/foundation/user_activity.hpp"
#include "platform/location/geocoder.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/window.hpp"
#include "tracking/statistics_calculator.hpp"

namespace korvane {

namespace {

// The window's first root, under the launch screen: a screen with nothing of its own.
class BlankRootController final : public BaseController {
 public:
  explicit BlankRootController(ScreenEnvironment environment)
      : environment_(std::move(environment)) {}
  const ScreenEnvironment& environment() const override { return environment_; }

 private:
  ScreenEnvironment environment_;
};

}  // namespace

std::shared_ptr<AppCoordinator> AppCoordinator::create(std::shared_ptr<platform::Window> window,
                                                       Dependencies dependencies) {
  auto coordinator = std::shared_ptr<AppCoordinator>(
      new AppCoordinator(std::move(window), std::move(dependencies)));
  // The reaction is added here and not in the constructor, where no shared_ptr owns the object yet
  // and no weak one could be taken. The coordinator owns currentOptions_, which keeps the
  // reaction, so a strong capture would be a cycle.
  std::weak_ptr<AppCoordinator> weak = coordinator;
  coordinator->currentOptions_.addReaction(Options::OnInsertion{{AppCoordinatorOption::finished()}},
                                           Options::ExecutionType::once, [weak] {
                                             if (auto self = weak.lock())
                                               self->replayQueuedAction();
                                           });
  return coordinator;
}

AppCoordinator::AppCoordinator(std::shared_ptr<platform::Window> window, Dependencies dependencies)
    : window_(std::move(window)), dependencies_(std::move(dependencies)) {}

void AppCoordinator::start() {
  _watchSession->activate();
  // storeAlerts_ must exist before the launch flow starts, since showMainInterface() dereferences
  // it. The first callback asks the window for its root each time, so an alert goes to the tabs
  // once they have replaced the blank root.
  std::weak_ptr<platform::Window> window = window_;
  std::weak_ptr<IRouteRecorder> recorder = _routeRecorder.get();
  storeAlerts_ = StoreFailureAlerts::create(
      *_databaseProvider.get(), platform::RunLoop::main(),
      [window]() -> std::shared_ptr<platform::ViewController> {
        auto shown = window.lock();
        return shown ? shown->rootViewController() : nullptr;
      },
      [recorder] {
        const auto recording = recorder.lock();
        return recording && recording->state() == RouteManagerState::recording;
      });
  startLaunchFlow();
}

bool AppCoordinator::isLaunchFinished() const {
  return currentOptions_.options().contains(AppCoordinatorOption::finished());
}

std::shared_ptr<MainCoordinator> AppCoordinator::mainCoordinator() const {
  for (const auto& child : children()) {
    if (auto main = std::dynamic_pointer_cast<MainCoordinator>(child)) return main;
  }
  return nullptr;
}

void AppCoordinator::startLaunchFlow() {
  auto blankRoot = std::make_shared<BlankRootController>(dependencies_.environment);
  blankRoot->view()->setBackgroundColor(platform::Color::clear());
  // The app has no consent or notifications service: their keys read as nothing and the launch
  // flow goes without them.
  auto facade =
      std::make_shared<LaunchFacade>(_settings.get(), _adService.get(), _analytics.get(),
                                     _userConsentService.get(), _notificationsService.get());
  auto consent =
      std::make_shared<AppConsentService>(dependencies_.analyticsService, _settings.get());
  auto launch = std::make_shared<LaunchCoordinator>(
      blankRoot, std::make_shared<LaunchCoordinatorFactory>(), facade, consent, _settings.get(),
      dependencies_.environment);
  addChild(launch);
  std::weak_ptr<AppCoordinator> weakSelf =
      std::static_pointer_cast<AppCoordinator>(shared_from_this());
  std::weak_ptr<BaseCoordinator> weakLaunch = launch;
  launch->setOnFinish([weakSelf, weakLaunch] {
    if (auto self = weakSelf.lock()) self->launchDidFinish(weakLaunch);
  });
  // Replacing the root dismisses, without animation, whatever the old root presented (the
  // welcome page), so its disappear calls run and nothing presented outlives its presenter.
  window_->setRootChangeHook([](const std::shared_ptr<platform::ViewController>& oldRoot,
                                const std::shared_ptr<platform::ViewController>&) {
    if (oldRoot && oldRoot->presentedViewController()) oldRoot->dismiss(false);
  });
  // The finish callback and the hook are in place before the root is set and the flow starts, so
  // an early finish is not missed.
  window_->setRootViewController(blankRoot);
  window_->makeKeyAndVisible();
  launch->start();
}

void AppCoordinator::launchDidFinish(const std::weak_ptr<BaseCoordinator>& launchCoordinator) {
  // The strong reference keeps the launch coordinator alive to the end of this method, which runs
  // inside that coordinator's own callback, while removeChild() may drop the last other owner. A
  // call after it is gone returns at once.
  auto launch = launchCoordinator.lock();
  if (!launch) return;
  removeChild(launch);
  // The order matters. The load comes first, so without a migration the routes are read before any
  // tab is built. The marker goes in last, because it replays a held action to the children, and
  // the main coordinator must be one of them by then.
  loadStore();
  showMainInterface();
  currentOptions_.insert(AppCoordinatorOption::finished());
}

void AppCoordinator::loadStore() {
  // The store object itself: whether a migration is due is no part of its interface.
  const auto provider = registeredAs<CoreDataProvider>(InjectedValues::databaseProvider);
  ContatinerLoadingConfig config;
  config.isCloudEnabled = _settings->isICloudSyncEnabled();
  std::weak_ptr<AppCoordinator> weak = std::static_pointer_cast<AppCoordinator>(shared_from_this());
  // Told once the tab interface is up, before its own alerts; the store stays failed (nothing
  // written, files untouched).
  const auto tell = [weak](std::function<void(StoreFailureAlerts&)> what) {
    if (auto self = weak.lock()) self->tellOfTheStore(std::move(what));
  };
  // What an earlier run kept aside of a store file changed under it, and a log the load set
  // aside, is told once, like a failure, after the load.
  const auto tellRescues = [weakProvider = std::weak_ptr<CoreDataProvider>(provider), tell] {
    // Weak, because the blocks that hold this function go to the provider itself, which would own
    // itself through a strong pointer for as long as it kept them.
    const auto loaded = weakProvider.lock();
    if (!loaded) return;
    for (auto& rescued : loaded->takeUntoldRescueFolders()) {
      tell([rescued = std::move(rescued)](StoreFailureAlerts& alerts) {
        alerts.showRescueFolder(rescued);
      });
    }
  };
  // The rescue first, so it is read first: it tells what became of the file that failed.
  config.failureBlock = [tell, tellRescues](const platform::StoreError& error) {
    tellRescues();
    // The error is copied into the closure, since before the tabs are up it runs only later, from
    // showMainInterface(), when the reference is gone.
    tell([error](StoreFailureAlerts& alerts) { alerts.showLoadFailure(error); });
  };
  if (provider->isMigrationNeeded()) {
    // The migration runs in the background; the task asks the system not to suspend the app
    // until the store is loaded (or has failed to load).
    auto& application = platform::Application::shared();
    const platform::BackgroundTaskIdentifier task =
        application.beginBackgroundTask(std::string(kMigrationTaskName));
    const auto endTask = [task] { platform::Application::shared().endBackgroundTask(task); };
    config.isAddedAsync = true;
    auto storage = dependencies_.services.savedStorage;
    config.migrationBlock = [storage] { storage->performMigration(); };
    // endTask() comes last, so that the recovery and the route reload in storeDidLoad() are called
    // while the background task is still held.
    config.completionBlock = [weak, endTask, tellRescues] {
      tellRescues();
      if (auto self = weak.lock()) self->storeDidLoad();
      endTask();
    };
    // The capture takes the earlier block before the assignment replaces it, so the failure is
    // still told and then the task is ended. Both outcomes need endTask(): a task left open can
    // get the app killed by the system.
    config.failureBlock = [showFailure = std::move(config.failureBlock),
                           endTask](const platform::StoreError& error) {
      showFailure(error);
      endTask();
    };
    provider->performContainerLoading(std::move(config));
    return;
  }
  // This path has no completion block: isLoaded() is read as soon as the call returns, and on
  // success the same steps follow inline. The tabs do not exist yet, so whatever is told here
  // waits in untoldOfTheStore_.
  provider->performContainerLoading(std::move(config));
  if (!provider->isLoaded()) return;  // the failure block told
  tellRescues();
  storeDidLoad();
}

void AppCoordinator::showMainInterface() {
  // The same flag picks the wrapper here and the factory below; the two have to agree, as the main
  // coordinator is given both.
  const bool isPad = dependencies_.environment.isTablet();
  std::shared_ptr<ITabsController> wrapper;
  if (isPad) {
    auto tabBar = std::make_shared<MainTabBarController>();
    TabBarDecorator::decorate(*tabBar->tabBar(), padTabBarStyle(),
                              *dependencies_.environment.screen);
    wrapper = TabBarControllerWrapper::create(tabBar);
  } else {
    auto container = TabsViewContainer::make(
        {_databaseProvider.get(), _settings.get(), _routeRecorder.get(), _locationService.get(),
         _analytics.get(), _storeReview.get(), dependencies_.services.activityDonations,
         dependencies_.environment});
    auto phoneWrapper = std::make_shared<TabsContainerWrapper>(container);
    // The wrapper is made from the container, so a strong capture in the container's callback
    // could tie the two in a cycle.
    std::weak_ptr<TabsContainerWrapper> weakWrapper = phoneWrapper;
    container->setOnTabSelected([weakWrapper](int index) {
      if (auto w = weakWrapper.lock()) w->containerDidSelectTab(index);
    });
    wrapper = phoneWrapper;
  }
  tabsController_ = wrapper;
  // Each service from its one source: the key table's from the container; the store objects,
  // the cloud helper, the geocoder and the donations, which it has no keys for, from the
  // assembly's set.
  const AssembledServices& s = dependencies_.services;
  const ScreenEnvironment& environment = dependencies_.environment;
  const TripLogTabServices tripLog{
      _routesService.get(), _databaseProvider.get(), s.savedStorage, _unitsProvider.get(),
      _settings.get(),      _analytics.get(),        _logger.get(),  s.cloudHelper,
      s.geocoder,           s.savedPoints,           environment};
  const SettingsTabServices settings{
      _settings.get(), _databaseProvider.get(), _routeRecorder.get(), _routesService.get(),
      s.savedStorage,  s.cloudHelper,           _analytics.get(),     environment};
  std::shared_ptr<IMainCoordinatorFactory> factory;
  if (isPad) {
    factory = std::make_shared<PadMainCoordinatorFactory>(
        tripLog,
        PadTripServices{_databaseProvider.get(), _unitsProvider.get(), _settings.get(),
                        _routeRecorder.get(), _locationService.get(), _analytics.get(),
                        _storeReview.get(), _routesService.get(), _logger.get(), s.geocoder,
                        s.activityDonations, environment},
        settings);
  } else {
    factory = std::make_shared<PhoneMainCoordinatorFactory>(
        tripLog,
        PhoneTripServices{_settings.get(), _unitsProvider.get(), _routeRecorder.get(),
                          _locationService.get(), _routesService.get(), _analytics.get(),
                          _logger.get(), s.geocoder, environment},
        settings);
  }
  auto main = std::make_shared<MainCoordinator>(
      wrapper, factory,
      MainCoordinatorServices{_settings.get(), _routeRecorder.get(), _locationService.get()});
  addChild(main);
  // Triggers the root change hook, which dismisses what the blank root still presents.
  window_->setRootViewController(wrapper->rootController());
  window_->makeKeyAndVisible();
  // The queue is swapped for an empty one before its messages run, so none is told twice. With two
  // rescue folders and a load failure queued, the folders go to the alerts first and the failure
  // third, all before main->start().
  for (auto& what : std::exchange(untoldOfTheStore_, {})) what(*storeAlerts_);
  main->start();
}

void AppCoordinator::tellOfTheStore(std::function<void(StoreFailureAlerts&)> what) {
  if (!tabsController_) {
    untoldOfTheStore_.push_back(std::move(what));  // told as the tab interface comes up
  } else if (storeAlerts_) {
    what(*storeAlerts_);
  }
}

void AppCoordinator::storeDidLoad() {
  // Recovery runs before the routes are read, so the list and the statistics drawn from it are
  // taken after it. The watch's messages are handled only from the end of this method; start()
  // merely activated the link.
  _routeRecorder->recover();
  const auto routesService = _routesService.get();
  routesService->reloadRoutes();
  const auto& routes = routesService->routes();
  const auto analytics = _analytics.get();
  const trellium::RoutesStatistics statistics = trellium::StatisticsCalculator::calculate(routes);
  analytics->logRecordedRoutesOnce(routes);
  analytics->setAppearanceProperties(statistics);
  storeLoaded_ = true;
  widgetService()->update();
  _watchSession->startHandlingMessages();
  _watchSession->sendCurrentState();
}

const std::shared_ptr<WidgetService>& AppCoordinator::widgetService() {
  // Later calls return the service made by the first. storeLoaded_ is not checked here, so a
  // caller must wait for the store itself.
  if (widgetService_) return widgetService_;
  const AssembledServices& services = dependencies_.services;
  widgetService_ = WidgetService::create(WidgetService::Dependencies{
      _routesService.get(), _routeRecorder.get(), _unitsProvider.get(), services.appGroupStorage,
      services.widgetCenter, queuedPointsReader(_databaseProvider.get(), services.savedPoints),
      services.previews, platform::SystemVersion::current(), _logger.get()});
  return widgetService_;
}

void AppCoordinator::handle(ExternalAction action) {
  // Both tests must pass, or the action is held; holding the same one twice leaves one entry, as
  // the two options compare equal.
  if (isLaunchFinished() && window_->rootViewController()) {
    BaseExternalActionCoordinator::handle(action);
    return;
  }
  currentOptions_.insert(AppCoordinatorOption::held(action));
}

std::optional<ExternalAction> AppCoordinator::firstQueuedAction() const {
  for (const AppCoordinatorOption& option : currentOptions_.options()) {
    if (!option.launchFinished) return option.action;
  }
  return std::nullopt;
}

void AppCoordinator::replayQueuedAction() {
  // Traced with A and B held: the set is {A, B, finished}, first is A and dropped is {B}. The set
  // becomes {finished}, B gets a log line and A goes to handle().
  const std::optional<ExternalAction> first = firstQueuedAction();
  if (!first) return;
  // Only the earliest held action is replayed; the later ones are dropped, and said so.
  std::vector<ExternalAction> dropped;
  for (const AppCoordinatorOption& option : currentOptions_.options()) {
    if (!option.launchFinished && option.action != *first) dropped.push_back(option.action);
  }
  // The marker has to stay in the new set, or handle() below would take the launch as unfinished
  // and hold the action again.
  Options::Set remaining;
  remaining.insert(AppCoordinatorOption::finished());
  currentOptions_.setOptions(std::move(remaining));
  for (ExternalAction action : dropped) {
    _logger->write(LogPriority::info,
                   "Dropped the external action " + std::string(toString(action)) +
                       " held during launch: only the first one is replayed",
                   std::source_location::current());
  }
  handle(*first);
}

void AppCoordinator::didBecomeActive() {
  // The account is checked on every activation, even during launch; the other two steps wait for
  // the launch to finish.
  if (const auto& cloud = dependencies_.services.cloudHelper) cloud->checkAccountStatus();
  if (!isLaunchFinished()) return;
  _locationService->vozudor().start();
  _watchSession->sendCurrentState();
}

void AppCoordinator::didEnterBackground() {
  if (!isLaunchFinished()) return;
  // A recording in progress keeps vozudor() running in the background; in every other state it is
  // stopped, and didBecomeActive() starts it again.
  if (_routeRecorder->state() != RouteManagerState::recording) {
    _locationService->vozudor().stop();
  }
}

}  // namespace korvane
