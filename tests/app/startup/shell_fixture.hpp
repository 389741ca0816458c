#pragma once

// A launched app in a test: a phone (unless said otherwise), a fresh data folder, virtual time,
// a scripted location source, the analytics service recording in memory. launch() runs the app
// delegate as the platform would; answer() taps an alert's action by its localisation key.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/bridge/watch_session.hpp"
#include "app/core/app_log_writer.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/modules/saved_trip/saved_trip_view_controller.hpp"
#include "app/modules/tabs/tabs_view_container.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/services/location_service.hpp"
#include "app/services/map_image_generator.hpp"
#include "app/services/route_recorder.hpp"
#include "app/startup/app_delegate.hpp"
#include "app/startup/application_environment.hpp"
#include "app/startup/injected_values.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/cloud_kit_helper.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/defaults_storage.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/cloud/cloud_container.hpp"
#include "platform/foundation/coalescing_write_queue.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/localization/localization.hpp"
#include "platform/location/replay_location_source.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/window.hpp"
#include "tests/app/modules/presented_alert.hpp"
#include "tests/support/scripted_location.hpp"
#include "tracking/units_provider.hpp"

namespace shell_test {

class ShellFixture : public ::testing::Test {
 protected:
  ~ShellFixture() override { quit(); }

  /// Ends the app as if it were killed once its writes are done; launch() starts it again.
  void quit() {
    if (delegate) storeProvider()->waitUntilWritesFinished();
    // A map picture still being drawn reads the app's colour assets: it ends before the app.
    if (delegate && delegate->services().mapImages) {
      delegate->services().mapImages->waitUntilJobsAnswered();
    }
    delegate.reset();
    app.reset();
    env.runLoop().discardAll();
  }

  /// Stores the welcome-page consent, as a user who accepted at an earlier launch.
  void storeConsent() {
    korvane::DefaultsStorage(standardDefaults()).setIsPrivacyPolicyConsent(true);
  }
  std::shared_ptr<platform::UserDefaults> standardDefaults() {
    if (!defaults) {
      defaults =
          std::make_shared<platform::UserDefaults>(folder / "Library/Preferences/standard.json");
    }
    return defaults;
  }

  /// Launches the app; `servicesEnabled` false is a phone with location services off.
  void launch(platform::LaunchOptions options = {}, bool servicesEnabled = true) {
    app = platform::Application::create(profile);
    auto environment = std::make_shared<korvane::ShellEnvironment>(platform::Sandbox(folder));
    environment->standardDefaults = standardDefaults();
    environment->analytics = analytics;
    const platform::LocationManager::InitialState initial{
        platform::AuthorizationStatus::authorizedAlways, servicesEnabled};
    if (replay) {
      manager = platform::LocationManager::create(replay, initial);
    } else {
      std::tie(source, manager) =
          korvane::testing_support::scriptedLocation(env.runLoop(), initial);
    }
    environment->locationManager = manager;
    environment->registerForAdNetworkAttribution = [this] { ++adRegistrations; };
    environment->cloud = cloud;
    environment->storeLoadingExecutor = storeLoadingExecutor;
    environment->storeContentsExecutor = [this](std::function<void()> slice) {
      wholeReads.push_back(std::move(slice));
    };
    environment->widgetWrites = widgetWrites;
    korvane::AppDelegate::registerWith(environment);
    launchAnswer = app->launch(korvane::AppDelegate::kName, options);
    delegate = std::dynamic_pointer_cast<korvane::AppDelegate>(app->delegate());
    settle();
  }

  /// Lets animations and posted work finish.
  void settle() {
    env.runUntilIdle();
    env.advance(1);
    env.runUntilIdle();
  }

  /// Runs the store's queued writes to their end, and what they hand back to the main loop.
  void finishWrites() {
    storeProvider()->waitUntilWritesFinished();
    settle();
  }

  std::shared_ptr<korvane::AppCoordinator> coordinator() { return delegate->appCoordinator(); }
  std::shared_ptr<platform::ViewController> top() {
    return korvane::topMostPresented(delegate->window()->rootViewController());
  }
  /// The alert or sheet on screen, whichever controller of the tree presents it.
  std::shared_ptr<platform::AlertController> alert() {
    return korvane::testing::presentedAlert(delegate->window()->rootViewController());
  }
  /// Taps the action of the shown alert whose title is the text of `key`.
  void answer(const std::string& key) {
    auto shown = alert();
    ASSERT_TRUE(shown) << "no alert to answer with " << key;
    ASSERT_TRUE(shown->answer(platform::localizedString(key))) << key;
    settle();
  }
  /// From a consented launch to the tabs with the head-up warning accepted.
  void launchToTabs(bool servicesEnabled = true) {
    storeConsent();
    launch({}, servicesEnabled);
    answer("Action__Accept");
  }
  std::shared_ptr<korvane::TabsViewContainer> container() {
    return std::dynamic_pointer_cast<korvane::TabsViewContainer>(
        delegate->window()->rootViewController());
  }
  /// What the launch assembled beyond the container's key table, as the application delegate
  /// holds it.
  const korvane::AssembledServices& services() const { return delegate->services(); }
  /// The launched app's services of the key table, read from the container as the app
  /// coordinator reads them.
  std::shared_ptr<korvane::IUserSettings> settings() const {
    return korvane::InjectedValues::settings.get();
  }
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider() const {
    return korvane::InjectedValues::unitsProvider.get();
  }
  std::shared_ptr<korvane::ISavedRoutesService> routesService() const {
    return korvane::InjectedValues::routesService.get();
  }
  std::shared_ptr<korvane::IRouteRecorder> recorder() const {
    return korvane::InjectedValues::routeRecorder.get();
  }
  std::shared_ptr<korvane::ILocationService> locationService() const {
    return korvane::InjectedValues::locationService.get();
  }
  /// The watch link as the class the assembly made (to hand it the watch's commands).
  std::shared_ptr<korvane::WatchSession> watchSession() const {
    return korvane::registeredAs<korvane::WatchSession>(korvane::InjectedValues::watchSession);
  }
  /// The store provider as the class the assembly made (to wait for its writes).
  std::shared_ptr<korvane::CoreDataProvider> storeProvider() const {
    return korvane::registeredAs<korvane::CoreDataProvider>(
        korvane::InjectedValues::databaseProvider);
  }
  /// The launched app's screen environment, as the application delegate makes it.
  korvane::ScreenEnvironment environment() const {
    return korvane::screenEnvironmentOf(*app, delegate.get(), services().tileSource);
  }
  /// The saved-trip screens' services, cut from the assembled ones as the app coordinator does.
  korvane::SavedTripServices savedTripServices() const {
    return {services().savedStorage, routesService(),        settings(),
            unitsProvider(),         services().cloudHelper, environment()};
  }
  int eventCount(const std::string& name) const {
    int n = 0;
    for (const auto& e : analytics->events()) n += e.name == name;
    return n;
  }

  platform::testing::TaskEnvironment env;
  platform::files::ScratchDirectory scratch{"korvane-shell"};
  const std::filesystem::path& folder = scratch.path();
  std::shared_ptr<platform::UserDefaults> defaults;
  std::shared_ptr<platform::RecordingAnalyticsService> analytics =
      std::make_shared<platform::RecordingAnalyticsService>();
  /// The widgets' files wait here until the app drains it (or the app's suite goes away), so
  /// tests see them land exactly when the app says.
  std::shared_ptr<platform::CoalescingWriteQueue> widgetWrites =
      std::make_shared<platform::CoalescingWriteQueue>([](std::function<void()>) {});
  std::shared_ptr<platform::Application> app;
  std::shared_ptr<platform::ScriptedLocationSource> source;
  /// When set before launch, the location manager plays this instead of `source`.
  std::shared_ptr<platform::ReplayLocationSource> replay;
  std::shared_ptr<platform::LocationManager> manager;
  std::shared_ptr<korvane::AppDelegate> delegate;
  bool launchAnswer = false;
  int adRegistrations = 0;
  // Set before launch() to change the device, give the app a cloud container, or run a
  // migrating store load when the test decides.
  platform::DeviceProfile profile = platform::DeviceProfile::phone();
  std::shared_ptr<platform::CloudContainer> cloud;
  std::function<void(std::function<void()>)> storeLoadingExecutor;
  /// The slices of a whole read of the store files, held until a test runs them.
  std::vector<std::function<void()>> wholeReads;
};

/// A phone held sideways, for tables of cases: a phone profile and the side it is turned to.
struct TurnedPhone {
  const char* device;  // a name fit for a test's name
  platform::DeviceProfile (*profile)();
  platform::DeviceOrientation side;

  /// "phoneLeft", "smallPhoneRight", ...
  std::string name() const {
    return std::string(device) +
           (side == platform::DeviceOrientation::landscapeLeft ? "Left" : "Right");
  }
};

/// The phone and the small phone, each turned to the left and to the right.
inline std::vector<TurnedPhone> turnedPhones() {
  std::vector<TurnedPhone> phones;
  for (const auto& [device, profile] :
       {std::pair{"phone", &platform::DeviceProfile::phone},
        std::pair{"smallPhone", &platform::DeviceProfile::phoneClassic}}) {
    for (const auto side : {platform::DeviceOrientation::landscapeLeft,
                            platform::DeviceOrientation::landscapeRight}) {
      phones.push_back({device, profile, side});
    }
  }
  return phones;
}

}  // namespace shell_test
