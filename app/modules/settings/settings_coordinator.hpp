#pragma once

// SettingsCoordinator: the settings tab's flow inside its navigation stack: the main settings
// screen, the orientation settings, the About screen and the links it opens.
// The About screen's support row writes the support mail: on a device that cannot send mail it
// shows the "cannot send mail" alert; otherwise the coordinator keeps the mail's provider (the
// composer holds its delegate weakly) until the provider reports the composer dismissed.

#include <functional>
#include <memory>

#include "app/kit/coordinator.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/about/about_operator.hpp"
#include "app/storage/settings_option.hpp"

namespace platform {
class NavigationController;
class ViewController;
}  // namespace platform

namespace korvane {

class CloudKitHelper;
class DatabaseProvider;
class IAnalyticsLogger;
class IRouteRecorder;
class ISavedRoutesService;
class IUserSettings;
class LocalStorage;
class LogMailComposeProvider;

/// What the settings tab uses: its screens' services, the rate-us analytics and the support
/// mail's trips.
struct SettingsTabServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<DatabaseProvider> databaseProvider;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<LocalStorage> savedStorage;
  std::shared_ptr<CloudKitHelper> cloudHelper;  // none: no account
  std::shared_ptr<IAnalyticsLogger> analytics;
  /// Where the rate-us and About links open, and the device the support mail names.
  ScreenEnvironment environment;
};

class ISettingsCoordinatorFactory {
 public:
  virtual ~ISettingsCoordinatorFactory() = default;
  virtual std::shared_ptr<platform::ViewController> makeMainSettings(
      std::function<void(SettingsOption)> onHandle) = 0;
  virtual std::shared_ptr<platform::ViewController> makeOrientationSettings() = 0;
  virtual std::shared_ptr<platform::ViewController> makeAbout(
      std::function<void(AboutOption)> onHandle) = 0;
};

class SettingsCoordinatorFactory final : public ISettingsCoordinatorFactory {
 public:
  explicit SettingsCoordinatorFactory(SettingsTabServices services)
      : services_(std::move(services)) {}
  std::shared_ptr<platform::ViewController> makeMainSettings(
      std::function<void(SettingsOption)> onHandle) override;
  std::shared_ptr<platform::ViewController> makeOrientationSettings() override;
  std::shared_ptr<platform::ViewController> makeAbout(
      std::function<void(AboutOption)> onHandle) override;

 private:
  SettingsTabServices services_;
};

class SettingsCoordinator final : public BaseNavigationCoordinator, public ICoordinatorResettable {
 public:
  SettingsCoordinator(const std::shared_ptr<platform::NavigationController>& navigation,
                      std::shared_ptr<ISettingsCoordinatorFactory> factory,
                      SettingsTabServices services);

  void start() override;
  void route(const SettingsOption& option);
  void handleAbout(AboutOption option);
  void composeSupportMail();
  void reset(bool animated) override;

 private:
  std::shared_ptr<ISettingsCoordinatorFactory> factory_;
  SettingsTabServices services_;
  std::shared_ptr<LogMailComposeProvider> mailProvider_;  // while the composer is up
};

}  // namespace korvane
