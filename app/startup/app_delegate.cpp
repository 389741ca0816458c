/*
 * Turns the platform's application callbacks into work for the app coordinator.
 * didFinishLaunching() creates the window, runs the launch steps that yield the services, wires
 * the active and inactive reactions, and only then makes and starts the coordinator. URLs,
 * activities, shortcut items and intents are mapped to an ExternalAction and passed to the
 * coordinator, which holds it if the launch is not over. Foreground and background changes go
 * through currentOptions_, whose reactions call the coordinator.
 */
#include "app/startup/app_delegate.hpp"

#include <source_location>

#include "app/core/app_log_writer.hpp"
#include "app/modules/module_scenes.hpp"
#include "app/startup/application_environment.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/cloud/cloud_notification.hpp"
#include "platform/foundation/json.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

namespace {

/// The flattened payload as the JSON object it came from: a value that is JSON text (the "ck"
/// object) is parsed, any other value stays a string.
platform::json::Json remoteNotificationJson(const platform::RemoteNotificationInfo& info) {
  platform::json::Json object = platform::json::Json::object();
  for (const auto& [key, value] : info) {
    // A value of 12 becomes a JSON number, while hello fails to parse and is kept as text; a
    // failure affects that one key.
    try {
      object[key] = platform::json::parse(value);
    } catch (const std::exception&) {
      object[key] = value;
    }
  }
  return object;
}

}  // namespace

AppDelegate::AppDelegate(std::shared_ptr<ShellEnvironment> environment)
    : environment_(std::move(environment)),
      orientation_(applicationDevice()),
      // The delegate owns the registry that makes the intents, so they never outlive it.
      appShortcuts_([this](ExternalAction action) {
        // appCoordinator_ is null until didFinishLaunching() has made it; an intent fired sooner
        // is ignored.
        if (appCoordinator_) appCoordinator_->handle(action);
      }) {
  appIntents_.add(StartRideIntent::kName, appShortcuts_.startRideIntentFactory());
}

void AppDelegate::registerScenes() {
  registerModuleScenes();
}

void AppDelegate::registerWith(std::shared_ptr<ShellEnvironment> environment) {
  registerScenes();
  platform::ApplicationDelegateRegistry::add(
      kName, [environment] { return std::make_shared<AppDelegate>(environment); });
}

bool AppDelegate::didFinishLaunching(platform::Application& application,
                                     const platform::LaunchOptions& options) {
  // The window comes first because the launch steps take it, and the steps come before the
  // coordinator because they fill services_.
  window_ = platform::Window::create(application.screen().bounds(), application.mainScreen());
  runLaunchSteps(application, options);
  setUpOptionReactions();
  // No notifications service is registered, so there is nothing to hand the delegate to.
  appCoordinator_ = AppCoordinator::create(
      window_,
      AppCoordinator::Dependencies{services_, environment_->analytics,
                                   screenEnvironmentOf(application, this, services_.tileSource)});
  appCoordinator_->start();
  // A shortcut item takes precedence over a URL of the same launch. Either action reaches the
  // coordinator after start() and is held there if the launch flow is still running.
  if (options.shortcutItem && options.shortcutItem->type == kStartRecordingQuickActionType) {
    appCoordinator_->handle(ExternalAction::startRecording);
    return false;  // the platform must not deliver the same item again
  }
  if (options.url) openURL(application, *options.url, {});
  return true;
}

void AppDelegate::runLaunchSteps(platform::Application& application,
                                 const platform::LaunchOptions& options) {
  auto standard = environment_->standardDefaults
                      ? environment_->standardDefaults
                      : std::make_shared<platform::UserDefaults>(
                            environment_->sandbox.preferences() / "standard.json");
  // Stored back, so a store made here is the one that later users of the environment share.
  environment_->standardDefaults = standard;
  auto defaults = std::make_shared<DefaultsStorage>(standard);
  const auto logFile = logFileURL(environment_->sandbox);
  auto assembly =
      std::make_shared<DependenceAssemblyLaunch>(window_, defaults, logFile, environment_);
  std::vector<std::shared_ptr<ILaunchConfigurable>> steps{
      std::make_shared<AppVersionVozudor>(defaults, environment_->bundleShortVersion),
      std::make_shared<LogsCleaner>(logFile, LogsCleanerPolicy{kMaxLogFileSize}),
      std::make_shared<ReportsCleaner>(environment_->sandbox.temporary()),
      std::make_shared<AnalyticsLaunch>(environment_->analytics),
      std::make_shared<LaunchCounter>(defaults),
      std::make_shared<SKAdNetworkLaunch>(defaults, environment_->registerForAdNetworkAttribution),
      assembly,
      std::make_shared<CommonLaunch>()};
  // The steps run in the order listed: the log cleaner sees the log file before the assembly is
  // configured with the same path. The services and the registration are taken only after that.
  for (const auto& step : steps) step->configure(application, options);
  services_ = assembly->services();
  registration_ = assembly->takeRegistration();
}

void AppDelegate::setUpOptionReactions() {
  // Needs a shared_ptr that owns the delegate, so this cannot move to the constructor. The
  // reactions look up appCoordinator_ when they fire, which lets them be added before it exists.
  std::weak_ptr<AppDelegate> weak = shared_from_this();
  currentOptions_.addReaction(SetActor<Options>::OnInsertion{{Options::becomeActive}},
                              SetActor<Options>::ExecutionType::eternal, [weak] {
                                auto self = weak.lock();
                                if (self && self->appCoordinator_) {
                                  self->appCoordinator_->didBecomeActive();
                                }
                              });
  currentOptions_.addReaction(SetActor<Options>::OnInsertion{{Options::becomeInactive}},
                              SetActor<Options>::ExecutionType::eternal, [weak] {
                                auto self = weak.lock();
                                if (self && self->appCoordinator_) {
                                  self->appCoordinator_->didEnterBackground();
                                }
                              });
}

void AppDelegate::updateOptions(Options inserting, Options removing) {
  platform::assertMainThread();
  // Once both calls are done just one of the two options is left, so the next change inserts the
  // other afresh and its reaction can fire again.
  currentOptions_.insert(inserting);
  currentOptions_.remove(removing);
}

void AppDelegate::didEnterBackground(platform::Application&) {
  updateOptions(Options::becomeInactive, Options::becomeActive);
  // Drained here too, since the system can end a suspended app without calling willTerminate().
  if (services_.widgetWrites) services_.widgetWrites->drain();
}

void AppDelegate::willTerminate(platform::Application&) {
  if (services_.widgetWrites) services_.widgetWrites->drain();
}

void AppDelegate::willEnterForeground(platform::Application&) {
  updateOptions(Options::becomeActive, Options::becomeInactive);
}

bool AppDelegate::openURL(platform::Application&, const std::string& url,
                          const platform::OpenURLOptions&) {
  const std::optional<ExternalAction> action = externalAction(url);
  // True means that the coordinator took the action, whether it runs now or is held until the
  // launch ends.
  if (!action || !appCoordinator_) return false;
  appCoordinator_->handle(*action);
  return true;
}

bool AppDelegate::continueUserActivity(platform::Application&, const std::string& activityType) {
  const std::optional<ExternalAction> action = externalActionFromActivityType(activityType);
  if (!action || !appCoordinator_) return false;
  appCoordinator_->handle(*action);
  return true;
}

void AppDelegate::performActionForShortcutItem(platform::Application&,
                                               const platform::ShortcutItem& item,
                                               std::function<void(bool)> completion) {
  if (item.type != kStartRecordingQuickActionType || !appCoordinator_) {
    completion(false);
    return;
  }
  appCoordinator_->handle(ExternalAction::startRecording);
  // An action held during launch is reported as false, as it has not been carried out yet.
  completion(appCoordinator_->isLaunchFinished());
}

void AppDelegate::didReceiveRemoteNotification(
    platform::Application&, const platform::RemoteNotificationInfo& info,
    std::function<void(platform::BackgroundFetchResult)> completion) {
  // Each path calls completion once. Before the launch is finished the notification is dropped, as
  // the routes are read after the store load anyway; a payload that is no cloud notification is
  // dropped too.
  if (!appCoordinator_ || !appCoordinator_->isLaunchFinished()) {
    completion(platform::BackgroundFetchResult::noData);
    return;
  }
  if (!platform::CloudNotification::fromRemoteNotification(remoteNotificationJson(info))) {
    completion(platform::BackgroundFetchResult::noData);
    return;
  }
  _routesService->updateRoutes();
  completion(platform::BackgroundFetchResult::newData);
  _logger->write(LogPriority::info, "CloudKit database changed", std::source_location::current());
}

bool AppDelegate::isLandscape() const {
  // The lock setting is read on each call, so a change applies from the next query.
  return orientation_.isLandscape(_settings->orientationLockType());
}

}  // namespace korvane
