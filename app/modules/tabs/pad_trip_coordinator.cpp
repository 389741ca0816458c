#include "app/modules/tabs/pad_trip_coordinator.hpp"

#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"

namespace korvane {

std::shared_ptr<platform::ViewController> PadTripCoordinatorFactory::makeGPSSignalStatus(
    std::function<void()> onClose) {
  return GPSSignalStatusViewController::create(std::move(onClose));
}

void PadTripCoordinator::showGPSSignalStatus() {
  if (!gpsSignalStatusController_) {
    std::weak_ptr<PadTripCoordinator> weak =
        std::static_pointer_cast<PadTripCoordinator>(shared_from_this());
    gpsSignalStatusController_ = factory_->makeGPSSignalStatus([weak] {
      if (auto self = weak.lock()) self->dismissSheet();
    });
    gpsSignalStatusController_->setModalPresentationStyle(
        platform::ModalPresentationStyle::formSheet);
    gpsSignalStatusController_->setModalTransitionStyle(
        platform::ModalTransitionStyle::coverVertical);
  }
  rootController_->asViewController()->present(gpsSignalStatusController_, true);
}

void PadTripCoordinator::dismissSheet() {
  rootController_->asViewController()->dismiss(true);
}

}  // namespace korvane
