#pragma once

// PhoneTripCoordinator: runs the phone's trip tab. start() builds the three pages (live data,
// speedometer, live map) into the tab's switchable container with the speedometer page selected
// and hands the paused-trip sheet to the root container. Afterwards it answers the pages' hooks:
// the GPS signal popup, the map-type popup and the speedometer-appearance screen, presented by
// the root container, and the head-up display faded in over the whole root container and out
// again. External actions go to the root container.
//
// Design note.
//  1. The popups and the head-up display are made on first use and kept; the head-up display's
//     view, once added, stays in the root container, transparent while closed (alpha 0 takes no
//     touches), and is reused by the next showing.
//  2. Every hook handed out holds the coordinator weakly and does nothing once it is gone.
//  3. The containers are held weakly: the shell owns them, and the coordinator never outlives
//     the shell's use of them.
//  4. One map-type stream, made on first use with the stored map type, is shared by the live map
//     page and the map-type popup, so a type picked in the popup reaches the page at once.

#include <functional>
#include <memory>

#include "app/core/observable.hpp"
#include "app/kit/coordinator.hpp"
#include "app/kit/main_tabs.hpp"
#include "app/modules/active_trip/phone/hud_view_controller.hpp"
#include "app/modules/active_trip/phone/paused_trip_pulley_view_controller.hpp"
#include "app/modules/active_trip/phone/phone_trip_host.hpp"
#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "app/modules/settings/speedometer_appearance_view_controller.hpp"

namespace platform {
class Geocoder;
}  // namespace platform

namespace korvane {

class IAnalyticsLogger;
class ISavedRoutesService;

/// Makes the trip tab's screens.
class IPhoneTripCoordinatorFactory {
 public:
  virtual ~IPhoneTripCoordinatorFactory() = default;
  virtual std::shared_ptr<platform::ViewController> makeLiveData(
      std::function<void()> onGPSSignal) = 0;
  virtual std::shared_ptr<platform::ViewController> makeSpeedometer(
      std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onAppearance,
      std::function<void()> onHUD, std::function<void()> onGPSSignal) = 0;
  virtual std::shared_ptr<platform::ViewController> makeLiveMap(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onGPSSignal,
      std::function<void()> onMapSettings) = 0;
  virtual std::shared_ptr<IPausedTripPulleyController> makePausedTripSheet(
      double partiallyRevealedHeight, std::shared_ptr<TripControls> tripControls) = 0;
  virtual std::shared_ptr<IHUDViewController> makeHUD(std::function<void()> onClose) = 0;
  virtual std::shared_ptr<platform::ViewController> makeGPSSignalPopup(
      std::function<void()> onClose) = 0;
  virtual std::shared_ptr<platform::ViewController> makeMapSettingsPopup(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) = 0;
  virtual std::shared_ptr<platform::ViewController> makeSpeedometerAppearance(
      std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onClose) = 0;
};

/// What the phone's trip pages use, handed on page by page.
struct PhoneTripServices {
  std::shared_ptr<IUserSettings> settings;
  std::shared_ptr<trellium::IUnitsProvider> unitsProvider;
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ILocationService> locationService;
  std::shared_ptr<ISavedRoutesService> routesService;
  std::shared_ptr<IAnalyticsLogger> analytics;
  std::shared_ptr<trellium::ILogWriter> log;
  std::shared_ptr<platform::Geocoder> geocoder;  // none: the pages show coordinates
  ScreenEnvironment environment;

  MapServices map() const {
    return {settings, unitsProvider, routeRecorder, locationService, environment};
  }
  GPSSignalStatusServices signal() const { return {locationService, unitsProvider, environment}; }
  SpeedometerAppearanceServices appearance() const {
    return {settings, unitsProvider, environment};
  }
  HUDServices hud() const { return {locationService, unitsProvider, environment}; }
};

class PhoneTripCoordinatorFactory final : public IPhoneTripCoordinatorFactory {
 public:
  explicit PhoneTripCoordinatorFactory(PhoneTripServices services)
      : services_(std::move(services)) {}
  std::shared_ptr<platform::ViewController> makeLiveData(
      std::function<void()> onGPSSignal) override;
  std::shared_ptr<platform::ViewController> makeSpeedometer(
      std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onAppearance,
      std::function<void()> onHUD, std::function<void()> onGPSSignal) override;
  std::shared_ptr<platform::ViewController> makeLiveMap(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onGPSSignal,
      std::function<void()> onMapSettings) override;
  std::shared_ptr<IPausedTripPulleyController> makePausedTripSheet(
      double partiallyRevealedHeight, std::shared_ptr<TripControls> tripControls) override;
  std::shared_ptr<IHUDViewController> makeHUD(std::function<void()> onClose) override;
  std::shared_ptr<platform::ViewController> makeGPSSignalPopup(
      std::function<void()> onClose) override;
  std::shared_ptr<platform::ViewController> makeMapSettingsPopup(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) override;
  std::shared_ptr<platform::ViewController> makeSpeedometerAppearance(
      std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onClose) override;

 private:
  PhoneTripServices services_;
};

class PhoneTripCoordinator final : public BaseExternalActionCoordinator,
                                   public ICoordinatorResettable {
 public:
  static constexpr double kHUDFadeDuration = 0.5;  // seconds

  /// `settings` gives the map type the live map starts with.
  PhoneTripCoordinator(std::shared_ptr<IPhoneTripHost> rootContainer,
                       std::shared_ptr<ISwitchableContainer> switchableContainer,
                       std::shared_ptr<IPhoneTripCoordinatorFactory> factory,
                       std::shared_ptr<IUserSettings> settings, ScreenEnvironment environment);

  void start() override;
  void handle(ExternalAction action) override;
  void reset(bool) override {}

  // The hooks.
  void showGPSSignalPopup();
  void showMapSettings();
  void showSpeedometerAppearance();
  void showHUD();
  void hideHUD();

  /// Made on first use, then kept.
  const std::shared_ptr<platform::ViewController>& signalStatusPopup();
  const std::shared_ptr<MapTypeObservable>& mapObserver();
  const std::shared_ptr<platform::ViewController>& mapSettingsPopup();
  const std::shared_ptr<IHUDViewController>& hudController();

 private:
  /// A hook that calls `member` on the coordinator while it exists.
  std::function<void()> hook(void (PhoneTripCoordinator::*member)());
  std::shared_ptr<platform::ViewController> rootViewController() const;

  std::weak_ptr<IPhoneTripHost> rootContainer_;
  ScreenEnvironment environment_;
  std::weak_ptr<ISwitchableContainer> switchableContainer_;
  std::shared_ptr<IPhoneTripCoordinatorFactory> factory_;
  std::shared_ptr<IUserSettings> settings_;
  std::shared_ptr<SignalObservable> appearanceObserver_;
  std::shared_ptr<platform::ViewController> signalStatusPopup_;
  std::shared_ptr<MapTypeObservable> mapObserver_;
  std::shared_ptr<platform::ViewController> mapSettingsPopup_;
  std::shared_ptr<IHUDViewController> hudController_;
};

}  // namespace korvane
