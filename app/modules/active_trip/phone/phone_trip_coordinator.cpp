/*
 * Builds the phone's trip screens and moves between them: a factory turns the shared services into
 * view controllers, and a coordinator wires those to each other and to the host. start() comes
 * first: it creates the appearance observer, the three pages and the paused-trip sheet, and gives
 * the pages callbacks that lead back into the show methods. Popups and the head-up display are
 * made at first use and kept, while the appearance screen is made anew each time. The host is held
 * weakly, so steps that need it do nothing once it is gone.
 */
#include "app/modules/active_trip/phone/phone_trip_coordinator.hpp"

#include "app/kit/switchable_view_container.hpp"
#include "app/modules/active_trip/phone/active_route_data_view_controller.hpp"
#include "app/modules/active_trip/phone/gps_signal_status_popup_view_controller.hpp"
#include "app/modules/active_trip/phone/speedometer_view_controller.hpp"
#include "app/modules/maps/map_settings_popup_view_controller.hpp"
#include "app/modules/settings/speedometer_appearance_view_controller.hpp"
#include "platform/ui/animation.hpp"
#include "platform/ui/transformed_frame.hpp"

namespace korvane {

// --- PhoneTripCoordinatorFactory ---

std::shared_ptr<platform::ViewController> PhoneTripCoordinatorFactory::makeLiveData(
    std::function<void()> onGPSSignal) {
  // The braced list fills the services by position, so its order has to follow the member order of
  // the type that make() takes.
  return ActiveRouteDataViewController::make(
      {services_.routeRecorder, services_.locationService, services_.unitsProvider,
       services_.settings, services_.log, makeReverseGeocode(services_.geocoder),
       services_.environment},
      std::move(onGPSSignal));
}

std::shared_ptr<platform::ViewController> PhoneTripCoordinatorFactory::makeSpeedometer(
    std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onAppearance,
    std::function<void()> onHUD, std::function<void()> onGPSSignal) {
  // The inner braces fill the first member of the outer list, a nested group of services; location
  // service and environment follow as members of their own. Moving an entry across the inner brace
  // changes which member it fills.
  return SpeedometerViewController::make({{services_.settings, services_.routeRecorder,
                                           services_.routesService, services_.unitsProvider},
                                          services_.locationService,
                                          services_.environment},
                                         std::move(updateObserver), std::move(onAppearance),
                                         std::move(onHUD), std::move(onGPSSignal));
}

std::shared_ptr<platform::ViewController> PhoneTripCoordinatorFactory::makeLiveMap(
    std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onGPSSignal,
    std::function<void()> onMapSettings) {
  return MapViewController::make(services_.map(), std::move(typeObserver), std::move(onGPSSignal),
                                 std::move(onMapSettings));
}

std::shared_ptr<IPausedTripPulleyController> PhoneTripCoordinatorFactory::makePausedTripSheet(
    double partiallyRevealedHeight, std::shared_ptr<TripControls> tripControls) {
  return PausedTripPulleyViewController::make(
      partiallyRevealedHeight,
      PausedTripServices::app(services_.routeRecorder, services_.unitsProvider, services_.analytics,
                              services_.settings, std::move(tripControls)),
      PausedTripEnvironment::of(services_.environment));
}

std::shared_ptr<IHUDViewController> PhoneTripCoordinatorFactory::makeHUD(
    std::function<void()> onClose) {
  return HUDViewController::make(services_.hud(), std::move(onClose));
}

std::shared_ptr<platform::ViewController> PhoneTripCoordinatorFactory::makeGPSSignalPopup(
    std::function<void()> onClose) {
  return GPSSignalStatusPopupViewController::make(services_.signal(), std::move(onClose));
}

std::shared_ptr<platform::ViewController> PhoneTripCoordinatorFactory::makeMapSettingsPopup(
    std::shared_ptr<MapTypeObservable> typeObserver, std::function<void()> onClose) {
  return MapSettingsPopupViewController::make(std::move(typeObserver), std::move(onClose),
                                              services_.environment);
}

std::shared_ptr<platform::ViewController> PhoneTripCoordinatorFactory::makeSpeedometerAppearance(
    std::shared_ptr<SignalObservable> updateObserver, std::function<void()> onClose) {
  return SpeedometerAppearanceViewController::make(services_.appearance(),
                                                   std::move(updateObserver), std::move(onClose));
}

// --- PhoneTripCoordinator ---

PhoneTripCoordinator::PhoneTripCoordinator(
    std::shared_ptr<IPhoneTripHost> rootContainer,
    std::shared_ptr<ISwitchableContainer> switchableContainer,
    std::shared_ptr<IPhoneTripCoordinatorFactory> factory, std::shared_ptr<IUserSettings> settings,
    ScreenEnvironment environment)
    : rootContainer_(rootContainer),
      environment_(std::move(environment)),
      switchableContainer_(switchableContainer),
      factory_(std::move(factory)),
      settings_(std::move(settings)) {}

// Wraps a member function as a callback that holds the coordinator weakly, so a screen the
// coordinator owns can store it without a reference cycle. Once the coordinator is gone, lock()
// gives null, the cast keeps it null and the call does nothing. The coordinator must already be
// owned by a shared_ptr here: in its constructor weak_from_this() would be empty and the callback
// dead for good.
std::function<void()> PhoneTripCoordinator::hook(void (PhoneTripCoordinator::*member)()) {
  std::weak_ptr<BaseCoordinator> weak = weak_from_this();
  return [weak, member] {
    if (auto self = std::static_pointer_cast<PhoneTripCoordinator>(weak.lock())) {
      ((*self).*member)();
    }
  };
}

std::shared_ptr<platform::ViewController> PhoneTripCoordinator::rootViewController() const {
  auto root = rootContainer_.lock();
  return root ? root->asViewController() : nullptr;
}

void PhoneTripCoordinator::start() {
  auto gps = hook(&PhoneTripCoordinator::showGPSSignalPopup);
  auto data = factory_->makeLiveData(gps);
  // Created before the speedometer because the page takes it now, and showSpeedometerAppearance()
  // later hands the same object to the appearance screen.
  appearanceObserver_ = SignalObservable::create();
  auto speedometer = factory_->makeSpeedometer(
      appearanceObserver_, hook(&PhoneTripCoordinator::showSpeedometerAppearance),
      hook(&PhoneTripCoordinator::showHUD), gps);
  auto map =
      factory_->makeLiveMap(mapObserver(), gps, hook(&PhoneTripCoordinator::showMapSettings));
  // The sheet resumes through the host's own trip controls, so without a host it isn't made; the
  // pages below don't depend on it.
  if (auto root = rootContainer_.lock()) {
    root->setPausedRoutePulley(
        factory_->makePausedTripSheet(IPhoneTripHost::kSheetRevealedHeight, root->tripControls()));
  }
  auto switchable = switchableContainer_.lock();
  // A missing container gives a null pointer, which the cast passes on as null. With that, or a
  // container of another type, the three pages are simply released when start() returns.
  if (auto pages = std::dynamic_pointer_cast<SwitchableViewContainer>(
          switchable ? switchable->asViewController() : nullptr)) {
    pages->setControllers({data, speedometer, map});
    // Index 1 of {data, speedometer, map} is the speedometer. Selecting comes after
    // setControllers(), and reordering the list changes the page shown first.
    pages->select(1);
  }
}

void PhoneTripCoordinator::handle(ExternalAction action) {
  if (auto root = rootContainer_.lock()) root->handle(action);
}

const std::shared_ptr<platform::ViewController>& PhoneTripCoordinator::signalStatusPopup() {
  if (!signalStatusPopup_) {
    std::weak_ptr<IPhoneTripHost> root = rootContainer_;
    // Captures the weak host rather than a strong one: the popup is kept in a member, and a strong
    // capture stored with it would keep the host alive too.
    signalStatusPopup_ = factory_->makeGPSSignalPopup([root] {
      if (auto container = root.lock()) container->asViewController()->dismiss(false);
    });
  }
  return signalStatusPopup_;
}

const std::shared_ptr<MapTypeObservable>& PhoneTripCoordinator::mapObserver() {
  if (!mapObserver_) {
    mapObserver_ = MapTypeObservable::create();
    // The stored setting is read only here, when the observer is created. start() triggers this
    // while making the live map, so the map receives an observer that has already been notified;
    // the settings popup later shares it.
    mapObserver_->notify(platform::mapTypeFromRawValue(settings_->mapType()));
  }
  return mapObserver_;
}

const std::shared_ptr<platform::ViewController>& PhoneTripCoordinator::mapSettingsPopup() {
  if (!mapSettingsPopup_) {
    std::weak_ptr<IPhoneTripHost> root = rootContainer_;
    // The popup slides in and out by itself: presented and dismissed without a transition.
    mapSettingsPopup_ = factory_->makeMapSettingsPopup(mapObserver(), [root] {
      if (auto container = root.lock()) container->asViewController()->dismiss(false);
    });
  }
  return mapSettingsPopup_;
}

const std::shared_ptr<IHUDViewController>& PhoneTripCoordinator::hudController() {
  // The close callback goes through hook(), so the kept display doesn't own the coordinator that
  // owns it.
  if (!hudController_) hudController_ = factory_->makeHUD(hook(&PhoneTripCoordinator::hideHUD));
  return hudController_;
}

void PhoneTripCoordinator::showGPSSignalPopup() {
  if (auto root = rootViewController()) root->present(signalStatusPopup(), false);
}

void PhoneTripCoordinator::showMapSettings() {
  if (auto root = rootViewController()) root->present(mapSettingsPopup(), false);
}

void PhoneTripCoordinator::showSpeedometerAppearance() {
  auto root = rootViewController();
  if (!root) return;
  std::weak_ptr<platform::ViewController> weakRoot = root;
  auto screen = factory_->makeSpeedometerAppearance(appearanceObserver_, [weakRoot] {
    if (auto presenter = weakRoot.lock()) presenter->dismiss(true);
  });
  // Set before present(), which uses the style the screen has at that moment.
  screen->setModalTransitionStyle(platform::ModalTransitionStyle::coverVertical);
  root->present(screen, true);
}

void PhoneTripCoordinator::showHUD() {
  auto container = rootContainer_.lock();
  auto root = rootViewController();
  if (!container || !root) return;
  auto display = hudController()->asViewController();
  auto view = display->view();
  // True only until the view is first attached: hideHUD() fades it out but leaves it in place, so
  // later shows just fade it in again. Alpha starts at 0 so the first fade begins invisible.
  if (!view->superview()) {
    view->setAlpha(0);
    root->addChild(display);
    root->view()->addSubview(view);
    display->didMove(root.get());
  }
  // The turn has to be current before the frame is set through its inverse. With a quarter turn, a
  // container of 390 by 844 needs view bounds of 844 by 390.
  hudController_->updateTransform();
  // The display is turned: its bounds are the container's taken back through the turn, whatever
  // size it was made at, so that all of it (its buttons too) covers the container.
  platform::setFrameThroughInverseTransform(*view, root->view()->bounds());
  std::weak_ptr<IPhoneTripHost> weakContainer = container;
  platform::View::animate(
      kHUDFadeDuration, [view] { view->setAlpha(1); },
      [weakContainer](bool) {
        auto shown = weakContainer.lock();
        if (!shown) return;
        // Set before the status bar update, so a host that bases its status bar on this value
        // answers with the new one. It changes only when the fade ends, whether or not the fade
        // ran to completion.
        shown->setHUDShown(true);
        shown->asViewController()->setNeedsStatusBarAppearanceUpdate();
      });
}

void PhoneTripCoordinator::hideHUD() {
  // Reads the member, not hudController(), which would create a display just to hide it.
  if (!hudController_) return;
  auto view = hudController_->asViewController()->view();
  std::weak_ptr<IPhoneTripHost> weakContainer = rootContainer_;
  std::weak_ptr<IHUDViewController> weakDisplay = hudController_;
  // attemptRotation is copied into the completion, so the completion needs no coordinator. It is
  // called unchecked and must therefore hold a function.
  platform::View::animate(
      kHUDFadeDuration, [view] { view->setAlpha(0); },
      [weakContainer, weakDisplay, attemptRotation = environment_.attemptRotation](bool) {
        auto container = weakContainer.lock();
        if (!container) return;
        container->setHUDShown(false);
        // Runs after the fade, so the label doesn't visibly flip while the display is still on
        // screen.
        if (auto display = weakDisplay.lock()) display->resetSpeedLabelMirror();
        container->asViewController()->setNeedsStatusBarAppearanceUpdate();
        // Comes last, when the host already counts the display as hidden and can apply its usual
        // orientation rules.
        attemptRotation();
      });
}

}  // namespace korvane
