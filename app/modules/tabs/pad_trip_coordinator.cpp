/*
 * Shows the tablet trip tab's GPS signal and map settings screens as form sheets over the root
 * controller. A show call builds and styles its sheet through the factory if none is kept, then
 * presents it. The close hook given to the sheet leads back to dismissSheet(), which leaves the
 * kept controller in place for the next show.
 */
#include "app/modules/tabs/pad_trip_coordinator.hpp"

#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "app/modules/maps/map_settings_view_controller.hpp"

namespace korvane {

std::shared_ptr<platform::ViewController> PadTripCoordinatorFactory::makeGPSSignalStatus(
    std::function<void()> onClose) {
  return GPSSignalStatusViewController::create(std::move(onClose));
}

std::shared_ptr<platform::ViewController> PadTripCoordinatorFactory::makeMapSettings(
    std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) {
  return MapSettingsViewController::make(std::move(typeObserver), std::move(onClose));
}

void PadTripCoordinator::showGPSSignalStatus() {
  if (!gpsSignalStatusController_) {
    gpsSignalStatusController_ = factory_->makeGPSSignalStatus(dismissHook());
    presentAsSheet(*gpsSignalStatusController_);
  }
  rootController_->asViewController()->present(gpsSignalStatusController_, true);
}

void PadTripCoordinator::showMapSettings(
    const std::shared_ptr<MapTypeObservable>& mapTypeObserver) {
  // The observer counts only when the sheet is built: a different one passed on a later call is
  // ignored.
  if (!mapSettingsController_) {
    mapSettingsController_ = factory_->makeMapSettings(mapTypeObserver, dismissHook());
    presentAsSheet(*mapSettingsController_);
  }
  rootController_->asViewController()->present(mapSettingsController_, true);
}

std::function<void()> PadTripCoordinator::dismissHook() {
  // shared_from_this() needs the coordinator to be owned by a shared_ptr already. The coordinator
  // keeps the sheet that receives this hook, so a strong capture could close an ownership cycle.
  std::weak_ptr<PadTripCoordinator> weak =
      std::static_pointer_cast<PadTripCoordinator>(shared_from_this());
  return [weak] {
    if (auto self = weak.lock()) self->dismissSheet();
  };
}

void PadTripCoordinator::presentAsSheet(platform::ViewController& sheet) {
  sheet.setModalPresentationStyle(platform::ModalPresentationStyle::formSheet);
  sheet.setModalTransitionStyle(platform::ModalTransitionStyle::coverVertical);
}

void PadTripCoordinator::dismissSheet() {
  rootController_->asViewController()->dismiss(true);
}

}  // namespace korvane
