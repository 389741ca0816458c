#pragma once

// SpeedometerViewController: the middle page of the phone's trip tab. The analog or the digital
// speedometer, each with its optional odometer, the GPS signal level and two buttons: the
// head-up display and the speedometer's appearance. The page reads the location streams, the
// recorder, the saved trips and the speedometer settings, all from its bundle on every use,
// and redraws its appearance whenever it comes on screen and whenever the appearance stream fires.
//
// Design note.
//  1. The page keeps no trip state: markers and odometers are recomputed from the recorder on
//     every fix, every state change (odometers only) and every appearance refresh.
//  2. Both speedometers are always configured and fed, whichever one is shown.
//  3. Off screen (another page picked, or another tab) the page formats nothing: a fix only
//     leaves its speed behind (pendingSpeed_), and viewWillAppear configures, recomputes and
//     shows that speed, so the page comes back as if it had followed every fix.
//  4. The speedometers read the units setting whenever they convert: a read is a lookup in
//     memory, so nothing holds the unit system between reads.
//  5. Subscriptions last from loading to destruction. The streams hold the page weakly and drop
//     it at their next publication once it is gone; the destructor leaves the recorder.

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "app/core/observable.hpp"
#include "app/core/speedometer_types.hpp"
#include "app/kit/base_controller.hpp"
#include "app/kit/hud_button.hpp"
#include "app/kit/screen_environment.hpp"
#include "app/modules/active_trip/speedometer_feed.hpp"
#include "app/modules/gps_signal/gps_signal_level_view.hpp"
#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "app/services/location_service.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/ui/button.hpp"

namespace korvane {

/// What the speedometer page reads: its speedometers' services and the location streams.
struct SpeedometerPageServices {
  SpeedometerFeedServices speedometers;
  std::shared_ptr<ILocationService> locationService;
  /// The device whose speedometers the page shows.
  ScreenEnvironment environment;
};

class SpeedometerViewController : public BaseController, public RouteRecorderObserver {
 public:
  static constexpr std::string_view typeName = "SpeedometerViewController";
  /// Adds the page's scene to the storyboard "Trip".
  static void registerScene();
  /// The page from the storyboard with its appearance stream and its three hooks (none may be
  /// empty: a missing one stops the program).
  static std::shared_ptr<SpeedometerViewController> make(
      SpeedometerPageServices services, std::shared_ptr<SignalObservable> updateObserver,
      std::function<void()> onAppearance, std::function<void()> onHUD,
      std::function<void()> onGPSSignal);

  const ScreenEnvironment& environment() const override { return services_.environment; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;

  /// Re-reads every speedometer setting and configures both speedometers.
  void updateAppearance();
  void didReceive(const LocationPointObservingValue& location);
  void updateMarkers();
  void updateOdometers();
  /// Metres for an odometer of `kind`; nothing for `off`.
  std::optional<double> odometerDistance(OdometerType kind) const;

  // Actions.
  void hudTapped();
  void openSpeedometerAppearanceAction();

  // RouteRecorderObserver.
  void didUpdate(const trellium::RoutePtr&) override {}
  void didChangeState() override;

  // Outlets.
  std::weak_ptr<AnalogSpeedometerView> analogSpeedometerView;
  std::weak_ptr<DigitalSpeedometerView> digitalSpeedometerView;
  std::weak_ptr<GPSSignalLevelView> gpsSignalLevelView;
  std::weak_ptr<HUDButton> hudButton;
  std::weak_ptr<platform::Button> appearanceButton;

 private:
  void subscribe();
  SpeedometerFeed feed() const;

  SpeedometerPageServices services_;
  std::shared_ptr<SignalObservable> updateObserver_;
  std::function<void()> onAppearance_;
  std::function<void()> onHUD_;
  std::function<void()> onGPSSignal_;
  std::optional<double> pendingSpeed_;  // metres per second: the last fix's while off screen
  platform::Subscription signalSubscription_;
  platform::Subscription locationSubscription_;
  platform::Subscription updateSubscription_;
  platform::Subscription recorderSubscription_;
};

}  // namespace korvane
