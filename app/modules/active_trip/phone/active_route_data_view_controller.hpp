#pragma once

// ActiveRouteDataViewController: the first page of the phone's trip tab. While a trip is recorded
// or paused it shows the current speed, the heading, the travel time, the maximum speed, the
// stopped time, the average speed, the altitude, the distance and the current location (as
// coordinates or as a reverse-geocoded street line), and the GPS signal in its corner.
//
// Design note.
//  1. The page owns no trip state: the five route cells follow the recorder's route updates, the
//     speed, heading, altitude and location follow the location stream. Placeholders show until
//     values arrive; the route cells get them back when the recorder returns to ready.
//  2. The values on the page come from the same fix: a fix shown brings the recorder's route
//     with it, which has counted that fix already (the recorder hears the location stream
//     before any page: it subscribes as the app starts). So Max Speed never trails Speed by the
//     second until the next route update.
//  3. Reverse-geocoding answers apply only to the latest request (LatestAddressLookup), so a
//     late answer never overwrites a newer one (a failure is still logged).
//  4. Subscriptions last from loading to destruction; the destructor leaves the recorder and the
//     notification centre (the streams drop the gone page at their next publication).
//  5. Off screen the page formats nothing: a route tick or a fix only marks its values stale,
//     and viewWillAppear shows the recorder's route and the stream's last value. On screen, a
//     cell is given a text only when its text changed (shown_ holds what each cell shows).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/base_controller.hpp"
#include "app/kit/data_view_cell.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/gps_signal/gps_signal_level_view.hpp"
#include "app/services/location_service.hpp"
#include "app/services/reverse_geocode.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layout_constraint.hpp"
#include "tracking/units_provider.hpp"

namespace korvane {

class IUserSettings;

/// What the live-data page reads: the trip under way, the fixes, the units and the average-speed
/// and location settings, and where street names come from (`geocode` may be empty: the address
/// setting then shows coordinates) and lookup failures go, and the environment whose device turns
/// it follows.
struct LiveDataServices {
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ILocationService> locationService;
  std::shared_ptr<const trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<trellium::ILogWriter> log;
  ReverseGeocode geocode;
  ScreenEnvironment environment;
};

class ActiveRouteDataViewController : public BaseController, public RouteRecorderObserver {
 public:
  static constexpr std::string_view typeName = "ActiveRouteDataViewController";

  /// The leading inset of the current-speed cell and the trailing inset of the signal view.
  struct Insets {
    double leading;
    double trailing;
    bool operator==(const Insets&) const = default;
  };
  /// The insets for an interface mask, a resolved device orientation and the orientation the
  /// window stands in; nothing where the layout stays as it is.
  static std::optional<Insets> insetsFor(platform::InterfaceOrientationMask mask,
                                         platform::DeviceOrientation orientation,
                                         platform::InterfaceOrientation window);

  /// The process-wide font sizes, computed once from the screen.
  struct Sizes {
    double title;
    double value;
    double unit;
    double heading;
    double location;
  };
  static Sizes sizesFor(double screenScale);
  /// The sizes for the environment's screen.
  Sizes sizes() const;

  static void registerScene();
  static std::shared_ptr<ActiveRouteDataViewController> make(LiveDataServices services,
                                                             std::function<void()> onGPSSignal);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void localize() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  // RouteRecorderObserver.
  void didUpdate(const trellium::RoutePtr& route) override;
  void didChangeState() override;

  void updateLayout();
  void update(const trellium::LocationPoint& point);
  void update(platform::Coordinate2D coordinate);

  // Outlets.
  std::weak_ptr<GPSSignalLevelView> gpsSignalLevelView;
  std::weak_ptr<DataViewCell> currentSpeedCell;
  std::weak_ptr<platform::Label> headingLabel;
  std::weak_ptr<DataViewCell> travelTimeCell;
  std::weak_ptr<DataViewCell> maxSpeedCell;
  std::weak_ptr<DataViewCell> stoppedTimeCell;
  std::weak_ptr<DataViewCell> avgSpeedCell;
  std::weak_ptr<DataViewCell> altitudeCell;
  std::weak_ptr<DataViewCell> distanceCell;
  std::weak_ptr<platform::Label> locationTitleLabel;
  std::weak_ptr<platform::Label> locationLabel;
  std::shared_ptr<platform::LayoutConstraint> leftCurrentSpeedConstraint;
  std::shared_ptr<platform::LayoutConstraint> rightStatusViewConstraint;

  std::optional<platform::Coordinate2D> previousCoordinate() const { return previousCoordinate_; }

 private:
  void setupFonts();
  void resetRouteValues();
  void resetLocationValues();
  void setDisabled(bool disabled);
  void subscribe();
  std::vector<std::shared_ptr<DataViewCell>> routeCells() const;
  void present(const std::weak_ptr<DataViewCell>& cell, const std::string& text,
               std::optional<std::string>& shown) const;
  void showLocation(const std::string& text);
  void showRoute(const trellium::Route& route);
  void showLocationValue(const LocationPointObservingValue& value);

  /// The texts the value cells show; nothing for the placeholder.
  struct ShownTexts {
    std::optional<std::string> currentSpeed;
    std::optional<std::string> altitude;
    std::optional<std::string> heading;
    std::optional<std::string> travelTime;
    std::optional<std::string> maxSpeed;
    std::optional<std::string> stoppedTime;
    std::optional<std::string> averageSpeed;
    std::optional<std::string> distance;
  };

  LiveDataServices services_;
  std::function<void()> onGPSSignal_;
  LatestAddressLookup addressLookup_;
  std::optional<platform::Coordinate2D> previousCoordinate_;
  ShownTexts shown_;
  bool routeStale_ = false;     // a route tick came while off screen
  bool locationStale_ = false;  // a location value came while off screen
  platform::ObserverToken orientationToken_;
  platform::Subscription recorderSubscription_;
  platform::Subscription locationSubscription_;
  platform::Subscription signalSubscription_;
};

}  // namespace korvane
