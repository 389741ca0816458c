#pragma once

// What the platform hands the app at launch: the data folder, the analytics service, the
// location manager, the cloud container, the drawer of route previews and the ad-network
// registration. The host program builds one; tests build their own.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "tracking/log_writer.hpp"

namespace platform {
namespace widgets {
class IWidgetCenter;
}  // namespace widgets
namespace watch {
class WatchConnectivitySession;
}  // namespace watch
class IActivityDonations;
class IAnalyticsService;
class ILocationManager;
class CloudContainer;
class StoreMirroring;
}  // namespace platform

namespace korvane {

class IRoutePreviewRenderer;

struct ShellEnvironment {
  explicit ShellEnvironment(platform::Sandbox sandboxIn) : sandbox(std::move(sandboxIn)) {}

  platform::Sandbox sandbox;
  /// The standard user defaults; none: Library/Preferences/standard.json of the sandbox.
  std::shared_ptr<platform::UserDefaults> standardDefaults;
  std::shared_ptr<platform::IAnalyticsService> analytics;       // required
  std::shared_ptr<platform::ILocationManager> locationManager;  // required
  std::shared_ptr<platform::CloudContainer> cloud;              // none: no cloud helper
  /// Makes the mirror of the trip store's cloud configuration, given how to run its writes with
  /// the store's others and where its log lines go; none: a store with cloud on opens unmirrored.
  std::function<std::shared_ptr<platform::StoreMirroring>(
      std::function<void(std::function<void(const std::optional<std::string>& refusal)>)> writes,
      std::function<void(trellium::LogPriority, const std::string&)> log)>
      storeMirroring;
  /// Runs a store load that migrates; none: a global user-initiated queue.
  std::function<void(std::function<void()>)> storeLoadingExecutor;
  /// Runs the slices of a whole read of the store files; none: a global utility queue.
  std::function<void(std::function<void()>)> storeContentsExecutor;
  /// Draws trip previews; none: map snapshots with the route line and its flags.
  std::shared_ptr<IRoutePreviewRenderer> previewRenderer;
  /// Reloads the widgets' timelines; none: reload files in the app group's container.
  std::shared_ptr<platform::widgets::IWidgetCenter> widgetCenter;
  /// Writes the widgets' suite and reload files off the main thread (a widget center passed
  /// above writes on it too); none: a background queue of the app's own.
  std::shared_ptr<platform::CoalescingWriteQueue> widgetWrites;
  /// The link to a companion watch; none: a device without watch support.
  std::shared_ptr<platform::watch::WatchConnectivitySession> watchSession;
  /// Where user activities are donated; none: the donations file of the sandbox.
  std::shared_ptr<platform::IActivityDonations> activityDonations;
  std::function<void()> registerForAdNetworkAttribution;
  /// The bundle's short version ("CFBundleShortVersionString"); none: nothing is stored.
  std::optional<std::string> bundleShortVersion;
  /// Log lines also go to stderr (the host's --verbose).
  bool logToConsole = false;
};

}  // namespace korvane
