/*
 * Opens the screens that the tablet's trip screen leads to. start() hands the trip screen four
 * closures, each of which calls back into the coordinator; the factory then builds the wanted
 * screen from its services and the coordinator presents it. The three sheets are made on first use
 * and kept for reuse, while the HUD is made for each showing and dropped on closing. The closures
 * come from weak_from_this(), so a shared_ptr must own the coordinator before start() runs.
 */
#include "app/modules/active_trip/pad/pad_trip_coordinator.hpp"

#include "app/modules/gps_signal/gps_signal_status_view_controller.hpp"
#include "app/modules/maps/map_settings_view_controller.hpp"
#include "app/modules/settings/speedometer_appearance_view_controller.hpp"
#include "app/storage/app_user_settings.hpp"
#include "platform/ui/transformed_frame.hpp"
#include "platform/ui/window.hpp"

namespace korvane {

// --- PadTripCoordinatorFactory ---

std::shared_ptr<platform::ViewController> PadTripCoordinatorFactory::makeSpeedometerAppearance(
    std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onClose) {
  return SpeedometerAppearanceViewController::make(
      {services_.settings, services_.unitsProvider, services_.environment},
      std::move(updateObserver), std::move(onClose));
}

std::shared_ptr<platform::ViewController> PadTripCoordinatorFactory::makeGPSSignalStatus(
    std::function<void()> onClose) {
  return GPSSignalStatusViewController::create(
      {services_.locationService, services_.unitsProvider, services_.environment},
      std::move(onClose));
}

std::shared_ptr<platform::ViewController> PadTripCoordinatorFactory::makeMapSettings(
    std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) {
  return MapSettingsViewController::make(std::move(typeObserver), services_.environment,
                                         std::move(onClose));
}

std::shared_ptr<IHUDViewController> PadTripCoordinatorFactory::makeHUD(
    std::function<void()> onClose) {
  return HUDViewController::make(
      {services_.locationService, services_.unitsProvider, services_.environment},
      std::move(onClose));
}

// --- PadTripCoordinator ---

PadTripCoordinator::PadTripCoordinator(std::shared_ptr<ITripViewController> rootController,
                                       std::shared_ptr<IPadTripCoordinatorFactory> factory,
                                       std::shared_ptr<IUserSettings> settings,
                                       ScreenEnvironment environment)
    : rootController_(std::move(rootController)),
      factory_(std::move(factory)),
      settings_(std::move(settings)),
      environment_(std::move(environment)) {}

// Turns a member function without arguments into a callback that does nothing once the coordinator
// is gone. The coordinator owns the root controller and the sheets that receive these callbacks,
// so a strong capture would make them keep each other alive. The cast is needed because the weak
// pointer is typed to the base class.
std::function<void()> PadTripCoordinator::hook(void (PadTripCoordinator::*member)()) {
  std::weak_ptr<BaseCoordinator> weak = weak_from_this();
  return [weak, member] {
    if (auto self = std::static_pointer_cast<PadTripCoordinator>(weak.lock())) {
      ((*self).*member)();
    }
  };
}

void PadTripCoordinator::start() {
  auto appearance = SignalObservable::create();
  auto mapTypes = MapTypeObservable::create();
  // The stored raw value is converted and published before the trip screen or the map sheet is
  // given the observable.
  mapTypes->notify(platform::mapTypeFromRawValue(settings_->mapType()));
  std::weak_ptr<BaseCoordinator> weak = weak_from_this();
  // Locks anew at each call and gives null once the coordinator is gone. It serves the two
  // closures that pass an observable along, which hook() cannot do.
  auto self = [weak] { return std::static_pointer_cast<PadTripCoordinator>(weak.lock()); };
  // The trip screen gets the same two observables that its closures later hand to the sheets, so
  // both sides share one object for appearance and one for map type.
  rootController_->configure(
      appearance, mapTypes,
      [self, appearance] {
        if (auto coordinator = self()) coordinator->showSpeedometerAppearance(appearance);
      },
      hook(&PadTripCoordinator::showGPSSignalStatus),
      [self, mapTypes] {
        if (auto coordinator = self()) coordinator->showMapSettings(mapTypes);
      },
      hook(&PadTripCoordinator::showHUD));
}

// The slot is a reference to the coordinator's own member, so filling it here is what keeps the
// sheet for the next time. Since make runs only while the slot is empty, whatever it captures
// counts on the first showing only; an observer passed later does not reach a sheet that already
// exists.
void PadTripCoordinator::presentSheet(
    std::shared_ptr<platform::ViewController>& slot,
    const std::function<std::shared_ptr<platform::ViewController>()>& make) {
  if (!slot) {
    slot = make();
    slot->setModalPresentationStyle(platform::ModalPresentationStyle::formSheet);
    slot->setModalTransitionStyle(platform::ModalTransitionStyle::coverVertical);
  }
  rootController_->asViewController()->present(slot, true);
}

void PadTripCoordinator::showSpeedometerAppearance(
    const std::shared_ptr<SignalObservable>& updateObserver) {
  // Capturing by reference is enough, as presentSheet() calls the lambda before it returns and
  // does not store it. The same holds for the other two sheets.
  presentSheet(speedometerAppearanceController_, [&] {
    return factory_->makeSpeedometerAppearance(updateObserver,
                                               hook(&PadTripCoordinator::dismissSheet));
  });
}

void PadTripCoordinator::showGPSSignalStatus() {
  presentSheet(gpsSignalStatusController_, [&] {
    return factory_->makeGPSSignalStatus(hook(&PadTripCoordinator::dismissSheet));
  });
}

void PadTripCoordinator::showMapSettings(
    const std::shared_ptr<MapTypeObservable>& mapTypeObserver) {
  presentSheet(mapSettingsController_, [&] {
    return factory_->makeMapSettings(mapTypeObserver, hook(&PadTripCoordinator::dismissSheet));
  });
}

// One callback serves all three sheets because the dismissal goes through the root controller that
// presented them. The slots stay filled, so a sheet comes back as the same object.
void PadTripCoordinator::dismissSheet() {
  rootController_->asViewController()->dismiss(true);
}

void PadTripCoordinator::showHUD() {
  // Unlike the sheets, the HUD is not looked up in a slot first: every call makes a new one, and
  // hud_ holds it until hudDidClose().
  hud_ = factory_->makeHUD(hook(&PadTripCoordinator::hudDidClose));
  auto display = hud_->asViewController();
  display->setModalPresentationStyle(platform::ModalPresentationStyle::fullScreen);
  display->setModalTransitionStyle(platform::ModalTransitionStyle::crossDissolve);
  // The transform has to be in place before the frame is set below, because that step works back
  // through it.
  hud_->updateTransform();
  rootController_->setHUDShown(true);
  auto screen = rootController_->asViewController();
  screen->present(display, true);
  // The display is turned: it covers the window with its turned frame.
  if (const auto* window = screen->view()->window()) {
    platform::setFrameThroughInverseTransform(*display->view(), window->bounds());
  }
}

void PadTripCoordinator::hudDidClose() {
  auto screen = rootController_->asViewController();
  screen->dismiss(true);
  hud_.reset();
  // The flag is cleared before the status bar and the rotation are asked for again, so an answer
  // that depends on it already sees the HUD as closed.
  rootController_->setHUDShown(false);
  screen->setNeedsStatusBarAppearanceUpdate();
  environment_.attemptRotation();
}

}  // namespace korvane
