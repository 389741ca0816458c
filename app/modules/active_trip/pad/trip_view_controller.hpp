#pragma once

// TripViewController: the single screen of the tablet's trip tab. Three areas side by side (or
// the map below in portrait): the speedometer panel, the data panel and the live map page
// (MapViewController, embedded as a child, with its expand button); a background picture
// behind everything follows the orientation. The tablet trip coordinator makes it once, hands it
// two streams (appearance changes, map types) and four hooks (appearance, GPS signal, map
// settings, head-up display) and writes isHUDShown. The screen redraws from the recorder's
// calls, the location service's streams and its own buttons (the map page redraws itself); the
// trip controls (start, pause, resume, end and the external actions) are in
// trip_view_controller_controls.cpp: they run TripControls and the end-of-trip flow
// (EndTripFlow), whose alerts stand on this screen, the end actions pointing at the end button.
//
// States: created (make(), configure()) -> loaded (subscribed) -> released (unsubscribed).
// Map: collapsed <-> expanded (isMapExpanded), each change animated over 0.3 s.
// Invariants:
//   1. The arrangement (portrait or landscape) and the map size are constraint priorities 250
//      and 900 in the outlet collections; the layout reads which collection holds 900, so the
//      priorities alone decide where the areas go.
//   2. The tab bar is hidden exactly while the recorder records.
//   3. The map page is embedded when the view loads; collapsed it is a rounded panel without its
//      readout, expanded it covers the screen and shows the readout once the animation ended.
//   4. Every subscription holds the screen weakly; the screen ends them when released.
//   5. The end confirmations act only while the recorder still holds the paused trip they were
//      shown for (EndTripFlow).
//   6. The odometers and the data panel's route values show one distance: both are set from
//      the recorder's route on each fix and each state change (a pause counts the trip again),
//      not only the values at the recorder's second.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/observable.hpp"
#include "app/kit/animated.hpp"
#include "app/kit/base_controller.hpp"
#include "app/kit/coordinator.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/active_trip/end_trip_flow.hpp"
#include "app/modules/active_trip/pad/trip_data_view.hpp"
#include "app/modules/active_trip/pad/trip_speedometer_view.hpp"
#include "app/modules/active_trip/trip_controls.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/layout_constraint.hpp"

namespace platform {
class Geocoder;
class IActivityDonations;
}  // namespace platform

namespace korvane {

class DatabaseProvider;
class IAnalyticsLogger;
class ISavedRoutesService;
class IStoreReview;

/// What the tablet's trip screen uses, its two panels included.
struct PadTripServices {
  std::shared_ptr<DatabaseProvider> databaseProvider;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ILocationService> locationService;
  std::shared_ptr<IAnalyticsLogger> analytics;
  std::shared_ptr<IStoreReview> storeReview;
  std::shared_ptr<ISavedRoutesService> routesService;  // the all-trips odometer
  std::shared_ptr<trellium::ILogWriter> log;
  std::shared_ptr<platform::Geocoder> geocoder;                     // none: coordinates
  std::shared_ptr<platform::IActivityDonations> activityDonations;  // none: nothing donated
  ScreenEnvironment environment;
};

/// What the tablet trip coordinator needs of the trip screen.
class ITripViewController : public IExternalActionHandler, public IResettable {
 public:
  virtual std::shared_ptr<platform::ViewController> asViewController() = 0;
  virtual bool isHUDShown() const = 0;
  virtual void setHUDShown(bool shown) = 0;
  /// The two streams and the four hooks; before the view loads.
  virtual void configure(std::shared_ptr<SignalObservable> appearanceObserver,
                         std::shared_ptr<MapTypeObservable> mapTypeObserver,
                         std::function<void()> onAppearance, std::function<void()> onGPSSignal,
                         std::function<void()> onMapSettings, std::function<void()> onHUD) = 0;
};

class TripViewController : public BaseController,
                           public ITripViewController,
                           public RouteRecorderObserver,
                           public TripSpeedometerViewDelegate,
                           public EndTripScreen {
 public:
  static constexpr std::string_view typeName = "TripViewController";
  static constexpr double kAnimationDuration = 0.3;  // seconds
  static constexpr float kOffPriority = 250;
  static constexpr float kOnPriority = 900;
  static constexpr double kCollapsedButtonsInset = 14;  // points
  static constexpr double kExpandedButtonsInset = 20;   // points
  static constexpr double kMapCornerRadius = 5;         // points

  /// Adds the scene to the tablet's "Trip" storyboard.
  static void registerScene();
  /// The screen from the tablet's "Trip" storyboard.
  static std::shared_ptr<TripViewController> make(PadTripServices services);

  // --- outlets (connected by the scene) ---
  std::weak_ptr<platform::ImageView> backgroundImageView;
  std::weak_ptr<TripDataView> dataView;
  std::weak_ptr<TripSpeedometerView> speedometerView;
  /// The area the map page fills.
  std::weak_ptr<platform::View> mapContainerView;
  // Held strongly: an inactive constraint belongs to no view.
  std::shared_ptr<platform::LayoutConstraint> speedometerWidthConstraint;
  std::vector<std::shared_ptr<platform::LayoutConstraint>> landscapeConstraints;
  std::vector<std::shared_ptr<platform::LayoutConstraint>> portraitConstraints;
  std::vector<std::shared_ptr<platform::LayoutConstraint>> collapsedMapConstraints;
  std::vector<std::shared_ptr<platform::LayoutConstraint>> expandedMapConstraints;

  // --- ITripViewController ---
  std::shared_ptr<platform::ViewController> asViewController() override {
    return shared_from_this();
  }
  bool isHUDShown() const override { return isHUDShown_; }
  void setHUDShown(bool shown) override { isHUDShown_ = shown; }
  void configure(std::shared_ptr<SignalObservable> appearanceObserver,
                 std::shared_ptr<MapTypeObservable> mapTypeObserver,
                 std::function<void()> onAppearance, std::function<void()> onGPSSignal,
                 std::function<void()> onMapSettings, std::function<void()> onHUD) override;
  void handle(ExternalAction action) override;
  /// Collapses an expanded map; nothing otherwise.
  void reset() override;

  bool isMapExpanded() const { return isMapExpanded_; }
  /// The embedded live map page (once the view has loaded).
  std::shared_ptr<MapViewController> mapPage() const;
  /// The user activity made current when a recording started here (none before).
  const std::optional<platform::UserActivity>& currentUserActivity() const {
    return controls_->currentUserActivity();
  }

  // --- life cycle, status bar ---
  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  bool prefersStatusBarHidden() const override { return isHUDShown_; }
  platform::StatusBarStyle preferredStatusBarStyle() const override;

  // --- what the screen draws ---
  void updateAppearance();
  void updateMarkers();
  void updateTripState(Animated animated);
  void updateTabBar(Animated animated);
  void updateLayout(Animated animated);
  void updateMapSize();
  void orientationDidChangeHandler();

  // --- the map page's expand button ---
  void mapExpandCollapseButtonAction();

  // --- RouteRecorderObserver ---
  void didUpdate(const trellium::RoutePtr& route) override;
  void didChangeState() override;

  // --- TripSpeedometerViewDelegate: the trip controls ---
  void startRoute() override;
  void pauseRoute() override;
  void resumeRoute() override;
  void endRoute() override;
  void showHUD() override;
  void showAppearance() override;
  void showGPSSignal() override;
  /// The map page's map-type button.
  void showMapSettings();
  void renameRoute(const std::string& name) override;

  // --- the end flow (EndTripFlow's steps) ---
  void showEndActions();
  void saveRoute();
  void showSavedAlert();
  void showNotEnoughDataAlert();
  void showDeleteConfirmation();
  void stopRoute(RemoveData discard);

  // --- EndTripScreen ---
  platform::ViewController& endTripPresenter() override { return *this; }
  /// A popover pointing at the panel's end button.
  void anchorEndActions(platform::AlertController& sheet) override;
  void commitTypedName() override { closeNameEditing(); }
  void resumeTrip() override { resumeRoute(); }

 private:
  void setUpView();
  void embedMapPage();
  void startObserving();
  void locationDidChange(const trellium::LocationPointObservingValue& value);
  void signalDidChange(const trellium::GPSSignalStatus& status);
  /// The odometers and the route values from the recorder's route as it stands (invariant 6).
  void showTripDistance();
  void applyOrientation();
  /// Points from the top of the view to the lowest edge a user sees (tab bar, window, safe area).
  double visibleBottom();
  void closeNameEditing();
  std::shared_ptr<TripSpeedometerView> panel() const;
  std::shared_ptr<TripDataView> data() const;

  PadTripServices services_;

  bool isMapExpanded_ = false;
  bool isHUDShown_ = false;
  std::shared_ptr<SignalObservable> appearanceObserver_;
  std::shared_ptr<MapTypeObservable> mapTypeObserver_;
  std::function<void()> onAppearance_;
  std::function<void()> onGPSSignal_;
  std::function<void()> onMapSettings_;
  std::function<void()> onHUD_;
  platform::ObserverToken orientationObserver_;
  std::weak_ptr<MapViewController> mapPage_;
  std::unique_ptr<TripControls> controls_;
  std::shared_ptr<EndTripFlow> endFlow_;
  platform::Subscription locationSubscription_;
  platform::Subscription signalSubscription_;
  platform::Subscription appearanceSubscription_;
  platform::Subscription recorderSubscription_;
};

}  // namespace korvane
