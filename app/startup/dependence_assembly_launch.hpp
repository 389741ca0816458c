#pragma once

// DependenceAssemblyLaunch: the launch step that builds every service once, in a fixed order,
// and registers the services of the key table in the dependency container (InjectedValues),
// inside a registration that the application delegate takes and holds as long as the app lives.
// What it built is the one set of services of the app: the app coordinator cuts each feature's
// bundle from the container and, for what the container has no key for, from AssembledServices.

#include <filesystem>
#include <memory>
#include <optional>

#include "app/startup/injected_registration.hpp"
#include "app/startup/launch_steps.hpp"
#include "app/startup/shell_environment.hpp"

namespace platform {
class Geocoder;
class IActivityDonations;
class MapTileSource;
class Window;
class StoreReviewController;
namespace widgets {
class IWidgetCenter;
}  // namespace widgets
}  // namespace platform

namespace korvane {

class IDefaultsStorage;
class CoreDataStorage;
class PointRepository;
class CloudKitHelper;
class RoutePreviewsHelper;
class AppGroupDefaultsStorage;
class MapImageGenerator;

/// The objects the assembly made that the container has no key for: the app coordinator takes
/// them from here; the host reaches them through the application delegate (drain, flush).
struct AssembledServices {
  std::shared_ptr<CoreDataStorage> savedStorage;        // "RouteInfo" / "RoutePoint"
  std::shared_ptr<CoreDataStorage> interruptedStorage;  // the trip being recorded
  /// The store's rating prompt that the store-review helper asks.
  std::shared_ptr<platform::StoreReviewController> storeReviewController;
  /// The one cloud helper of the process (none without a cloud container): the store's
  /// subscription and the foreground account check share its account flag.
  std::shared_ptr<CloudKitHelper> cloudHelper;
  std::shared_ptr<RoutePreviewsHelper> previews;
  /// The widgets' side: the app group's suite and the timeline reloads.
  std::shared_ptr<AppGroupDefaultsStorage> appGroupStorage;
  std::shared_ptr<platform::widgets::IWidgetCenter> widgetCenter;
  /// Where the suite and the reload files are written; drained when the app leaves.
  std::shared_ptr<platform::CoalescingWriteQueue> widgetWrites;
  /// Draws the trips' map pictures (none when the shell passed its own preview renderer).
  std::shared_ptr<MapImageGenerator> mapImages;
  /// What the map views draw under their routes (none: a plain fill); the screens' environment
  /// hands it to them.
  std::shared_ptr<platform::MapTileSource> tileSource;
  /// The platform's reverse geocoder, shared by every screen that names streets (each keeps its
  /// own answer cache on top); none: the screens show coordinates.
  std::shared_ptr<platform::Geocoder> geocoder;
  /// Where the screens that start a recording donate its user activity.
  std::shared_ptr<platform::IActivityDonations> activityDonations;
  /// savedStorage's points, read a page at a time where a trip must not be held whole (export).
  std::shared_ptr<PointRepository> savedPoints;
};

class DependenceAssemblyLaunch final : public ILaunchConfigurable {
 public:
  DependenceAssemblyLaunch(std::shared_ptr<platform::Window> window,
                           std::shared_ptr<IDefaultsStorage> defaults,
                           std::optional<std::filesystem::path> logFileURL,
                           std::shared_ptr<ShellEnvironment> environment)
      : window_(std::move(window)),
        defaults_(std::move(defaults)),
        logFileURL_(std::move(logFileURL)),
        environment_(std::move(environment)) {}

  void configure(platform::Application&, const platform::LaunchOptions&) override;
  const AssembledServices& services() const { return services_; }
  /// The registration the container was filled in, for the application delegate to hold: the
  /// slots empty when it ends.
  [[nodiscard]] InjectedRegistration takeRegistration() { return std::move(registration_); }

 private:
  std::shared_ptr<platform::Window> window_;
  std::shared_ptr<IDefaultsStorage> defaults_;
  std::optional<std::filesystem::path> logFileURL_;
  std::shared_ptr<ShellEnvironment> environment_;
  AssembledServices services_;
  InjectedRegistration registration_;
};

}  // namespace korvane
