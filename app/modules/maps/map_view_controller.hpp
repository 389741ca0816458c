#pragma once

// MapViewController: the phone's live map page. A route map view follows the user and draws the
// trip being recorded as a speed-coloured line; above it the current speed, the GPS signal bars,
// the follow button (off -> on -> on with heading), the zoom buttons and the map-type button,
// and a strip behind the status bar coloured for the map type. The tablet's trip screen embeds
// the same page as a child: a MapPageLayout places the readout and the buttons (and rounds the
// map as an inset panel), and an expand hook adds a last button that grows it to the screen.
//
// States: created (make(), from the "Trip" storyboard) -> loaded (map set up, subscribed to the
// location and GPS-signal streams, the map-type stream and the recorder) -> gone (the streams
// and the recorder hold the page weakly, so nothing reaches it once it has been released).
// Invariants:
//   1. The map's type and the stored map type are the latest value of the map-type stream.
//   2. The follow button's icon is the map's tracking mode's icon after every change of it
//      (a button tap, or a drag that switched following off).
//   3. The route line is the recorder's latest route while a trip exists; when the recorder is
//      ready again the line and flags are gone and the user marker stays.
//   4. A fix the trip has taken as its last point reaches the line with the marker, not a
//      timer tick later: at motorway speed a tick is tens of metres of line.
//   5. A trip's line shows as soon as the page knows the trip, fix or no fix: the page draws the
//      recorder's route when it starts observing, and a line drawn before the first fix opens
//      the map around the trip's last point (a trip recovered at launch), not on the world.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/core/observable.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/kit/status_bar_placeholder_view.hpp"
#include "app/modules/gps_signal/gps_signal_level_view.hpp"
#include "app/modules/maps/map_type_observable.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/maps/map_type.hpp"
#include "platform/ui/button.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/view_controller.hpp"
#include "tracking/route_map/route_map_view.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

/// Where the readout and the buttons sit over the map (points from the page's edges, below the
/// status-bar strip); the default is the phone's page filling its tab.
struct MapPageLayout {
  double margin = 16;
  double readoutTop = 8;
  double buttonsTop = 96;
  /// The speed plate and the GPS bars (a small panel leaves them out).
  bool showsReadout = true;
  /// The map's corners: an inset panel rounds them.
  double cornerRadius = 0;
};

/// What the live map reads: the map-type and speed-unit settings, the trip it draws, the fixes,
/// and the environment whose tile source it draws on.
struct MapServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ILocationService> locationService;
  ScreenEnvironment environment;
};

class MapViewController : public platform::ViewController,
                          public RouteRecorderObserver,
                          public trellium::RouteMapViewDelegate {
 public:
  static constexpr std::string_view typeName = "MapViewController";
  static constexpr double kSpeedValueSize = 28;  // points
  static constexpr double kSpeedUnitSize = 14;   // points

  /// Adds the scene to the "Trip" storyboard (and its tablet variant).
  static void registerScene();
  /// The page from the "Trip" storyboard; the stream and both hooks are required.
  static std::shared_ptr<MapViewController> make(MapServices services,
                                                 std::shared_ptr<MapTypeObservable> typeObserver,
                                                 std::function<void()> onGPSSignal,
                                                 std::function<void()> onSettings);

  // Outlets.
  std::weak_ptr<GPSSignalLevelView> gpsSignalLevelView;
  std::weak_ptr<trellium::RouteMapView> tripMapView;
  std::weak_ptr<platform::Label> currentSpeedTitleLabel;
  std::weak_ptr<platform::Label> currentSpeedLabel;
  std::weak_ptr<platform::Button> followUserLocationButton;
  /// The column's last button, shown only with an expand hook.
  std::weak_ptr<platform::Button> expandButton;
  std::weak_ptr<StatusBarPlaceholderView> statusBarPlaceholder;
  /// The plate under the speed readout, so it reads on every map type.
  std::weak_ptr<platform::View> speedPanel;

  std::shared_ptr<MapTypeObservable> typeObserver;
  std::function<void()> onGPSSignal;
  std::function<void()> onSettings;

  /// Places the readout and the buttons anew (before or after the view loads).
  void setLayout(const MapPageLayout& layout);
  const MapPageLayout& layout() const { return layout_; }
  /// Shows the expand button, which calls `onExpand`; its icon follows setExpanded().
  void setExpandHook(std::function<void()> onExpand);
  void setExpanded(bool expanded);

  // Button actions.
  void mapSettingsButtonAction();
  void expandButtonAction();
  void zoomInButtonAction();
  void zoomOutButtonAction();
  void followUserLocationButtonAction();

  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;
  platform::StatusBarStyle preferredStatusBarStyle() const override;
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;

  // The recorder's observer.
  void didUpdate(const trellium::RoutePtr& route) override;
  void didChangeState() override;
  // The map's delegate.
  void didUserDragMap() override { updateFollowButton(); }

  /// Shows and stores the map-type stream's latest value.
  void mapTypeDidChange(platform::MapType type);

  /// Ends the page's subscriptions but the GPS signal's, which ends with the page.
  void stopObserving();

 private:
  void configureMap();
  void configureGPSSignal();
  void updateLocationImage();
  void updateFollowButton();
  void toggleFollowMode();
  void updateSpeed(std::optional<double> metresPerSecond);
  void updateStatusBarPlaceholder();
  void updateExpandButton();
  void startObserving();
  void locationDidChange(const trellium::LocationPointObservingValue& value);
  /// Draws the recorder's trip again when `point` is its newest point.
  void extendRouteLine(const trellium::LocationPointPtr& point);
  platform::MapType storedMapType() const;

  MapServices services_;
  MapPageLayout layout_;
  std::function<void()> onExpand_;
  bool isExpanded_ = false;
  platform::Subscription signalSubscription_;
  platform::Subscription locationSubscription_;
  platform::Subscription typeSubscription_;
  platform::Subscription recorderSubscription_;
};

}  // namespace korvane
