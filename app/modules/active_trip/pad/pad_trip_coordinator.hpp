#pragma once

// PadTripCoordinator: the tablet's trip tab around the trip screen. start() hands the screen its
// two streams (appearance changes, map types, the latter starting with the stored type) and its
// four hooks; the hooks present the speedometer-appearance, GPS signal and map-type sheets and
// the head-up display from the screen. External actions go to the screen; leaving the tab
// resets it.
//
// Design note.
//  1. The three sheets are made on first use and kept: the same instance, with its state, is
//     presented again the next time.
//  2. The head-up display is made new each time, presented full screen with a cross-dissolve,
//     and dropped when it closes; the screen's isHUDShown is true while it shows.
//  3. Every hook holds the coordinator weakly and does nothing once it is gone.

#include <functional>
#include <memory>

#include "app/core/observable.hpp"
#include "app/kit/coordinator.hpp"
#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "app/modules/active_trip/phone/hud_view_controller.hpp"
#include "app/modules/maps/map_type_observable.hpp"

namespace korvane {

class IPadTripCoordinatorFactory {
 public:
  virtual ~IPadTripCoordinatorFactory() = default;
  virtual std::shared_ptr<platform::ViewController> makeSpeedometerAppearance(
      std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onClose) = 0;
  virtual std::shared_ptr<platform::ViewController> makeGPSSignalStatus(
      std::function<void()> onClose) = 0;
  virtual std::shared_ptr<platform::ViewController> makeMapSettings(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) = 0;
  virtual std::shared_ptr<IHUDViewController> makeHUD(std::function<void()> onClose) = 0;
};

/// Makes the tablet trip screen's sheets and popups from the screen's own services.
class PadTripCoordinatorFactory final : public IPadTripCoordinatorFactory {
 public:
  explicit PadTripCoordinatorFactory(PadTripServices services) : services_(std::move(services)) {}
  std::shared_ptr<platform::ViewController> makeSpeedometerAppearance(
      std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onClose) override;
  std::shared_ptr<platform::ViewController> makeGPSSignalStatus(
      std::function<void()> onClose) override;
  std::shared_ptr<platform::ViewController> makeMapSettings(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) override;
  std::shared_ptr<IHUDViewController> makeHUD(std::function<void()> onClose) override;

 private:
  PadTripServices services_;
};

class PadTripCoordinator final : public BaseExternalActionCoordinator,
                                 public ICoordinatorResettable {
 public:
  /// `settings` gives the map type the screen starts with; `environment` turns the interface
  /// back to the device once the head-up display closes.
  PadTripCoordinator(std::shared_ptr<ITripViewController> rootController,
                     std::shared_ptr<IPadTripCoordinatorFactory> factory,
                     std::shared_ptr<IUserSettings> settings, ScreenEnvironment environment);

  void start() override;
  void handle(ExternalAction action) override { rootController_->handle(action); }
  void reset(bool) override { rootController_->reset(); }

  // The hooks.
  void showSpeedometerAppearance(const std::shared_ptr<SignalObservable>& updateObserver);
  void showGPSSignalStatus();
  void showMapSettings(const std::shared_ptr<MapTypeObservable>& mapTypeObserver);
  void showHUD();
  void hudDidClose();
  void dismissSheet();

  /// The head-up display on screen; none while closed.
  const std::shared_ptr<IHUDViewController>& hud() const { return hud_; }

 private:
  /// A hook that calls `member` on the coordinator while it exists.
  std::function<void()> hook(void (PadTripCoordinator::*member)());
  /// Presents the kept sheet in `slot`, made by `make` on first use.
  void presentSheet(std::shared_ptr<platform::ViewController>& slot,
                    const std::function<std::shared_ptr<platform::ViewController>()>& make);

  std::shared_ptr<ITripViewController> rootController_;
  std::shared_ptr<IPadTripCoordinatorFactory> factory_;
  std::shared_ptr<IUserSettings> settings_;
  ScreenEnvironment environment_;
  std::shared_ptr<platform::ViewController> speedometerAppearanceController_;
  std::shared_ptr<platform::ViewController> gpsSignalStatusController_;
  std::shared_ptr<platform::ViewController> mapSettingsController_;
  std::shared_ptr<IHUDViewController> hud_;
};

}  // namespace korvane
