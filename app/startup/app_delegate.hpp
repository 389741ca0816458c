#pragma once

// AppDelegate: the application's delegate and the entry of the whole app. At launch it creates
// the window, runs the seven launch steps in order, installs its foreground / background
// reactions and starts the app coordinator; afterwards it turns the platform's entry points (deep
// links, user activities, the quick action, cloud pushes) into external actions, and answers which
// interface orientations are allowed.
//
// States: before launch (no window, no coordinator) -> launched (both set once, never replaced).
// currentOptions_: empty after launch, {becomeInactive} in the background, {becomeActive} after
// the first return. The delegate holds the registration the service assembly filled the
// dependency container in: when the delegate (and with it the app) goes, every slot empties.
// Going to the background and ending, it drains the widgets' write queue, so the other programs
// read what the app wrote last.
// Main thread only: the application calls the delegate on its thread and asserts it; a change
// of options asserts it too.

#include <functional>
#include <memory>

#include "app/bridge/start_ride_intent.hpp"
#include "app/core/set_actor.hpp"
#include "app/kit/orientation_control.hpp"
#include "app/startup/app_coordinator.hpp"
#include "app/startup/injected.hpp"
#include "app/startup/shell_environment.hpp"
#include "platform/intents/app_intent_registry.hpp"
#include "platform/ui/application.hpp"

namespace korvane {

class AppDelegate final : public platform::ApplicationDelegate,
                          public IOrientationControlling,
                          public std::enable_shared_from_this<AppDelegate> {
 public:
  enum class Options { becomeActive, becomeInactive };
  static constexpr const char* kName = "AppDelegate";

  explicit AppDelegate(std::shared_ptr<ShellEnvironment> environment);
  /// Registers the delegate under kName with this environment, and the shell's scenes.
  static void registerWith(std::shared_ptr<ShellEnvironment> environment);
  /// The storyboard scenes the shell's screens come from.
  static void registerScenes();

  bool didFinishLaunching(platform::Application& application,
                          const platform::LaunchOptions& options) override;
  /// Also lands the widgets' files: a process in the background may be ended without notice.
  void didEnterBackground(platform::Application&) override;
  /// Lands the widgets' files before the process ends.
  void willTerminate(platform::Application&) override;
  void willEnterForeground(platform::Application&) override;
  bool openURL(platform::Application&, const std::string& url,
               const platform::OpenURLOptions&) override;
  bool continueUserActivity(platform::Application&, const std::string& activityType) override;
  void performActionForShortcutItem(platform::Application&, const platform::ShortcutItem& item,
                                    std::function<void(bool)> completion) override;
  void didReceiveRemoteNotification(
      platform::Application&, const platform::RemoteNotificationInfo& info,
      std::function<void(platform::BackgroundFetchResult)> completion) override;
  std::optional<platform::InterfaceOrientationMask> supportedInterfaceOrientations(
      platform::Application&, platform::Window*) override {
    return orientation_.orientationMask();
  }
  std::shared_ptr<platform::Window> window() const override { return window_; }

  // --- orientation control for the screens ---
  InterfaceOrientationControl& orientation() override { return orientation_; }
  bool isLandscape() const override;

  const std::shared_ptr<AppCoordinator>& appCoordinator() const { return appCoordinator_; }
  /// The app's intents by name (StartRideIntent) and its app shortcuts, both from start-up on.
  const platform::intents::AppIntentRegistry& appIntents() const { return appIntents_; }
  const AppShortcuts& appShortcuts() const { return appShortcuts_; }
  /// What the assembly made beyond the container's key table (the container holds the rest).
  const AssembledServices& services() const { return services_; }
  const SetActor<Options>& currentOptions() const { return currentOptions_; }

 private:
  void runLaunchSteps(platform::Application& application, const platform::LaunchOptions& options);
  void setUpOptionReactions();
  void updateOptions(Options inserting, Options removing);

  std::shared_ptr<ShellEnvironment> environment_;
  // Declared before everything that may use the container's services, so it ends after them.
  InjectedRegistration registration_;
  Injected<InjectedValues::settings> _settings;
  Injected<InjectedValues::routesService> _routesService;
  Injected<InjectedValues::logger> _logger;
  std::shared_ptr<AppCoordinator> appCoordinator_;
  SetActor<Options> currentOptions_;
  InterfaceOrientationControl orientation_;
  AppShortcuts appShortcuts_;
  platform::intents::AppIntentRegistry appIntents_;
  std::shared_ptr<platform::Window> window_;
  AssembledServices services_;
};

}  // namespace korvane
