#pragma once

// TripLogCoordinator: the navigation of the trip-log tab. It puts the trip log at the root of
// the tab's stack and answers the hooks of the screens it makes: it pushes the saved-trip and
// statistics screens, presents the map-and-graphs screen, the map-type popup and the export,
// report and share sheets, answers the last-trip actions and resets the tab.
//
// Invariants:
//   1. Every hook it hands out holds it weakly: a hook called after the coordinator is gone
//      does nothing (close hooks and the statistics report hook included).
//   2. It keeps no child coordinators; the tab's navigation controller is held weakly and the
//      panel host strongly (the screen holds the host weakly).
//   3. A presentation asked for while the navigation controller already presents something is
//      refused by the view layer (and logged there); nothing here works around it.
// The make...Screen members build each screen with its hooks wired.

#include <functional>
#include <memory>
#include <vector>

#include "app/core/observable.hpp"
#include "app/kit/coordinator.hpp"
#include "app/modules/maps/map_type_observable.hpp"
#include "app/modules/saved_trip/saved_trip_view_controller.hpp"
#include "app/modules/trip_log/editing_panel_operable.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"
#include "tracking/route.hpp"

namespace platform {
class Geocoder;
class ViewController;
}  // namespace platform

namespace korvane {

class TripMapAndGraphsViewModel;

class CloudKitHelper;
class IAnalyticsLogger;
class IPointRepository;
class LocalStorage;

/// What the trip-log tab's screens use, handed on screen by screen.
struct TripLogTabServices {
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<DatabaseProvider> databaseProvider;
  std::shared_ptr<LocalStorage> savedStorage;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<IAnalyticsLogger> analytics;
  std::shared_ptr<trellium::ILogWriter> log;
  std::shared_ptr<CloudKitHelper> cloudHelper;    // none: the account counts as unavailable
  std::shared_ptr<platform::Geocoder> geocoder;   // none: the screens show coordinates
  std::shared_ptr<IPointRepository> savedPoints;  // the points of savedStorage's trips
  ScreenEnvironment environment;

  TripLogServices tripLog() const {
    return {routesService, databaseProvider, unitsProvider, environment};
  }
  SavedTripServices savedTrip() const {
    return {savedStorage, routesService, settings,        unitsProvider,
            cloudHelper,  environment,   databaseProvider};
  }
};

using RouteHook = std::function<void(const trellium::RoutePtr&)>;
using RoutesHook = std::function<void(const std::vector<trellium::RoutePtr>&)>;

class ITripLogCoordinatorFactory {
 public:
  virtual ~ITripLogCoordinatorFactory() = default;
  virtual std::shared_ptr<TripLogViewController> makeTripLogViewController(
      std::weak_ptr<EditingPanelOperable> panelOperator, RouteHook onDetails, RouteHook onExport,
      RoutesHook onStatistics) = 0;
};

/// Makes the trip log with the delete alert's account check through the cloud helper.
class TripLogCoordinatorFactory final : public ITripLogCoordinatorFactory {
 public:
  /// `cloudHelper` may be null: the account then counts as unavailable.
  TripLogCoordinatorFactory(TripLogServices services, std::shared_ptr<CloudKitHelper> cloudHelper);
  std::shared_ptr<TripLogViewController> makeTripLogViewController(
      std::weak_ptr<EditingPanelOperable> panelOperator, RouteHook onDetails, RouteHook onExport,
      RoutesHook onStatistics) override;

 private:
  TripLogServices services_;
  std::shared_ptr<CloudKitHelper> cloudHelper_;
};

class TripLogCoordinator final : public BaseNavigationCoordinator, public ICoordinatorResettable {
 public:
  /// The initial map type of every map-and-graphs screen: the muted standard map.
  static constexpr platform::MapType kSavedTripMapType = platform::MapType::mutedStandard;

  TripLogCoordinator(const std::shared_ptr<platform::NavigationController>& navigation,
                     std::shared_ptr<ITripLogCoordinatorFactory> factory,
                     std::shared_ptr<EditingPanelOperable> panelOperator,
                     TripLogTabServices services);

  /// Makes the trip log and makes it the stack's root.
  void start() override;
  /// The last-trip actions open the newest saved trip; other actions are ignored.
  void handle(ExternalAction action) override;
  /// Dismisses what is presented, resets a resettable top screen, pops to the root.
  void reset(bool animated) override;

  // --- what the hooks open ---
  void showDetails(const trellium::RoutePtr& route);
  void showMapAndGraphs(const trellium::RoutePtr& route);
  void showExport(const trellium::RoutePtr& route);
  void showShare(const trellium::RoutePtr& route);
  void showStatistics(const std::vector<trellium::RoutePtr>& routes);
  void showReport(const std::vector<trellium::RoutePtr>& routes);
  void showMapSettings(const std::shared_ptr<MapTypeObservable>& typeObserver);
  /// Phone: in a decorated navigation controller over the tab; tablet: a form sheet.
  void presentSheet(const std::shared_ptr<platform::ViewController>& screen);

  // --- the screens, hooks wired ---
  std::shared_ptr<platform::ViewController> makeSavedTripScreen(const trellium::RoutePtr& route,
                                                                std::function<void()> onClose,
                                                                RouteHook onMapAndGraphs,
                                                                RouteHook onShare,
                                                                RouteHook onExport);
  std::shared_ptr<platform::ViewController> makeMapAndGraphsScreen(
      const trellium::RoutePtr& route, const std::shared_ptr<MapTypeObservable>& typeObserver,
      std::function<void()> onClose, std::function<void()> onMapSettings);
  std::shared_ptr<platform::ViewController> makeExportScreen(const trellium::RoutePtr& route,
                                                             std::function<void()> onClose);
  std::shared_ptr<platform::ViewController> makeReportScreen(
      const std::vector<trellium::RoutePtr>& routes, std::function<void()> onClose);
  std::shared_ptr<platform::ViewController> makeShareScreen(const trellium::RoutePtr& route,
                                                            std::function<void()> onClose);

 private:
  std::weak_ptr<TripLogCoordinator> weakSelf();
  /// A hook that runs `member` with its argument while the coordinator lives.
  template <typename Arg>
  std::function<void(const Arg&)> hook(void (TripLogCoordinator::*member)(const Arg&));
  /// A close hook: dismisses what the navigation controller presents, animated.
  std::function<void()> dismissHook();

  /// The map-and-graphs view model over the tab's geocoder.
  std::shared_ptr<TripMapAndGraphsViewModel> makeViewModel() const;

  std::shared_ptr<ITripLogCoordinatorFactory> factory_;
  std::shared_ptr<EditingPanelOperable> panelOperator_;
  TripLogTabServices services_;
};

}  // namespace korvane
