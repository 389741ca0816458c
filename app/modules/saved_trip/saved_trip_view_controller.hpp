#pragma once

// SavedTripViewController: the base of the screens that show one saved trip (the info screen,
// its tablet variant and the phone's map-and-graphs screen). The trip log hands it a header
// without points; the first time the screen appears it reads the whole trip from the store and
// hands it to the subclass through routeDidLoad(). When the store holds fewer points than the
// header records (they are still arriving through the cloud mirror), or no such trip, it says so
// and goes back; when SQLite found the store damaged, it says that instead (invariant 6).
//
// States: waiting for the first appearance -> loading (the spinner on, touches off, only while
// the store read runs) -> loaded (routeDidLoad() ran once) or incomplete (the sync alert, or the
// damage alert).
// Invariants:
//  1. The displayed route is the stored trip once read, else the header: every subclass reads
//     the trip through displayedRoute().
//  2. Only the first appearance acts: a screen that reappears because one above it closed does
//     not read the store again nor call routeDidLoad() again. routeWithPoints() is never cleared.
//  3. A route that already carries points is never read from the store.
//  4. A stored trip that holds at least the points its header counts opens with what it holds:
//     the mirror settles the count of a trip whose points cannot all arrive (set aside, or none
//     at all) to what arrived (MirrorShortfall invariant 3), and more points than counted are
//     none that are still on their way, so no trip waits for "Sync in Progress" for ever. Only
//     one that holds fewer is still arriving.
//  5. Once it appeared, a trip that leaves the saved list (deleted on another install, or here
//     on another screen) gets the sync alert once, whose OK closes the screen, as a trip the
//     store does not hold does.
//  6. A trip read short from a store in which SQLite found a damaged page is told as damage
//     ("This Trip Cannot Be Read"), never as a sync under way; its OK closes the screen too.
// The store read is synchronous on the main thread (the trip store's main context). Main thread
// only; a screen without a route stops the program.

#include <memory>
#include <optional>

#include "app/kit/base_controller.hpp"
#include "app/kit/loading_controllable.hpp"
#include "app/kit/localization_key.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/storage/saved_routes_service_observer.hpp"
#include "platform/foundation/subscription.hpp"
#include "tracking/extended_route.hpp"
#include "tracking/route.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class CloudKitHelper;
class DatabaseProvider;
class ISavedRoutesService;
class IUserSettings;
class LocalStorage;

/// What the saved-trip screens use: the stored trip's points, the saved list they follow, edit
/// and delete from, the settings and units of their figures, and the cloud account check of the
/// delete alert (none: the account counts as unavailable).
struct SavedTripServices {
  std::shared_ptr<LocalStorage> savedStorage;
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<CloudKitHelper> cloudHelper;
  /// The device family the screens lay out for, the map's tile source; the tablet's screen lays
  /// out for its orientation and hears the device turn.
  ScreenEnvironment environment;
  /// Whether SQLite found the store damaged (invariant 5); none: it counts as undamaged.
  std::shared_ptr<const DatabaseProvider> store;
};

/// The saved-trip screen as the trip-log coordinator sees it.
class ISavedTripViewController {
 public:
  virtual ~ISavedTripViewController() = default;
  virtual void setRoute(trellium::RoutePtr route) = 0;
};

class SavedTripViewController : public BaseController,
                                public ISavedTripViewController,
                                public LoadingControllable {
 public:
  void setRoute(trellium::RoutePtr route) override { route_ = std::move(route); }
  /// Before the screen appears.
  void setServices(SavedTripServices services) { services_ = std::move(services); }
  const SavedTripServices& services() const { return services_; }
  const ScreenEnvironment& environment() const override { return services_.environment; }
  /// The header the screen was opened with.
  const trellium::RoutePtr& route() const { return route_; }
  /// The trip as read from the store, or the header before that (invariant 1).
  const trellium::RoutePtr& displayedRoute() const;
  const std::optional<trellium::ExtendedRoute>& routeWithPoints() const { return routeWithPoints_; }

  /// Runs once, when the screen first appears and the displayed route is complete. Empty here.
  virtual void routeDidLoad() {}
  /// The sync-in-progress alert; its OK pops the screen when it is in a navigation stack.
  void showSyncInProgressAlert();
  /// The alert of a trip that cannot be read whole from a damaged store; its OK pops the screen.
  void showTripDamagedAlert();

  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 protected:
  std::shared_ptr<platform::View> loadingHostView() override { return view(); }
  /// The screen deletes its own trip: its leaving the list is no news to tell.
  void stopFollowingSavedRoutes() { routesSubscription_.cancel(); }

 private:
  static bool isComplete(const std::optional<trellium::ExtendedRoute>& stored);
  /// An alert of `title` and `message` whose OK pops the screen.
  void showLeavingAlert(LocalizationKey title, LocalizationKey message);
  /// Follows the saved list (invariant 5).
  void followSavedRoutes();
  void savedRoutesDidChange();

  SavedTripServices services_;
  trellium::RoutePtr route_;
  std::optional<trellium::ExtendedRoute> routeWithPoints_;
  bool willAppearHandled_ = false;
  bool didAppearHandled_ = false;
  bool goneAlertShown_ = false;
  std::shared_ptr<SavedRoutesMergeListener> routesListener_;  // the service holds it weakly
  platform::Subscription routesSubscription_;
};

}  // namespace korvane
