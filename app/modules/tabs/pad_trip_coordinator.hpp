#pragma once

// PadTripCoordinator: the tablet's trip tab around the tablet trip screen. External actions go to
// the screen; leaving the tab resets it. The screen's sheets (speedometer appearance, map
// settings, head-up display) come with the live-trip screens; the GPS signal and map-type sheets
// are made once and kept. Main thread only.

#include <memory>

#include "app/kit/coordinator.hpp"
#include "app/modules/maps/map_view_controller.hpp"
#include "app/modules/tabs/interim_screens.hpp"

namespace korvane {

class IPadTripCoordinatorFactory {
 public:
  virtual ~IPadTripCoordinatorFactory() = default;
  virtual std::shared_ptr<platform::ViewController> makeGPSSignalStatus(
      std::function<void()> onClose) = 0;
  virtual std::shared_ptr<platform::ViewController> makeMapSettings(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) = 0;
};

class PadTripCoordinatorFactory final : public IPadTripCoordinatorFactory {
 public:
  std::shared_ptr<platform::ViewController> makeGPSSignalStatus(
      std::function<void()> onClose) override;
  std::shared_ptr<platform::ViewController> makeMapSettings(
      std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) override;
};

class PadTripCoordinator final : public BaseExternalActionCoordinator,
                                 public ICoordinatorResettable {
 public:
  PadTripCoordinator(std::shared_ptr<ITripViewController> rootController,
                     std::shared_ptr<IPadTripCoordinatorFactory> factory)
      : rootController_(std::move(rootController)), factory_(std::move(factory)) {}

  void handle(ExternalAction action) override { rootController_->handle(action); }
  void reset(bool) override { rootController_->reset(); }
  /// Makes the GPS signal sheet on first use and presents the kept one.
  void showGPSSignalStatus();
  /// Makes the map-type sheet on first use (with `mapTypeObserver`) and presents the kept one.
  void showMapSettings(const std::shared_ptr<MapTypeObservable>& mapTypeObserver);
  void dismissSheet();

 private:
  /// The close hook of a sheet: dismisses it, holding the coordinator weakly.
  std::function<void()> dismissHook();
  static void presentAsSheet(platform::ViewController& sheet);

  std::shared_ptr<ITripViewController> rootController_;
  std::shared_ptr<IPadTripCoordinatorFactory> factory_;
  std::shared_ptr<platform::ViewController> gpsSignalStatusController_;
  std::shared_ptr<platform::ViewController> mapSettingsController_;
};

}  // namespace korvane
