// The trip controls of the tablet trip screen: start, pause, resume and end, their alerts, the
// external actions and the speedometer panel's other requests. Every control first closes the
// name editing, so a name being typed reaches the recorder before the control acts.

#include "app/core/analytics_logging.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"
#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

using platform::AlertAction;
using platform::AlertActionStyle;
using platform::AlertControllerStyle;

std::function<void()> requiredHook(const std::function<void()>& hook, std::string_view name) {
  if (!hook) platform::fatalError("The trip screen's " + std::string(name) + " hook is missing");
  return hook;
}

}  // namespace

std::shared_ptr<platform::ViewController> TripViewController::alertHost() {
  // The screen sits in the tab bar controller, which presents for it: the gates' alerts go on
  // top of whatever that one already shows (the trip log's own migration notice).
  auto root = shared_from_this();
  while (auto parent = root->parent()) root = parent;
  return root;
}

void TripViewController::closeNameEditing() {
  panel()->endEditing(true);
}

void TripViewController::startRoute() {
  closeNameEditing();
  controls_->start(*alertHost(), weak_from_this());
}

void TripViewController::pauseRoute() {
  closeNameEditing();
  controls_->pause();
}

void TripViewController::resumeRoute() {
  closeNameEditing();
  controls_->resume(*alertHost(), weak_from_this());
}

void TripViewController::endRoute() {
  closeNameEditing();
  showEndActions();
}

void TripViewController::showHUD() {
  requiredHook(onHUD_, "head-up display")();
}

void TripViewController::showAppearance() {
  requiredHook(onAppearance_, "appearance")();
}

void TripViewController::showGPSSignal() {
  requiredHook(onGPSSignal_, "GPS signal")();
}

void TripViewController::showMapSettings() {
  requiredHook(onMapSettings_, "map settings")();
}

void TripViewController::renameRoute(const std::string& name) {
  services_.routeRecorder->rename(name);
}

void TripViewController::handle(ExternalAction action) {
  controls_->handle(action, {[this] { startRoute(); }, [this] { pauseRoute(); },
                             [this] { resumeRoute(); }, [this] { endRoute(); }});
}

// --- the end flow

platform::AlertAction::Handler TripViewController::act(
    std::function<void(TripViewController&)> step) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  return [weak, step = std::move(step)](AlertAction&) {
    if (auto self = std::dynamic_pointer_cast<TripViewController>(weak.lock())) step(*self);
  };
}

bool TripViewController::holdsEndingTrip() const {
  return endingTrip_ && endingTrip_->isHeldBy(*services_.routeRecorder);
}

void TripViewController::showEndActions() {
  endingTrip_ = EndingTrip::capture(*services_.routeRecorder);
  if (!endingTrip_) return;
  auto sheet = makeAlert(
      std::nullopt, std::nullopt, AlertControllerStyle::actionSheet,
      {AlertAction::create(localized(LocalizationKey::actionSave), AlertActionStyle::defaultStyle,
                           act([](TripViewController& self) { self.saveRoute(); })),
       AlertAction::create(localized(LocalizationKey::actionDelete), AlertActionStyle::destructive,
                           act([](TripViewController& self) { self.showDeleteConfirmation(); })),
       AlertAction::create(localized(LocalizationKey::actionCancel), AlertActionStyle::cancel)});
  auto end = platform::requireOutlet(panel()->endButton, "endButton");
  auto& popover = sheet->popoverPresentationController();
  popover.setSourceView(end);
  popover.setSourceRect(end->bounds());
  present(sheet, true);
}

void TripViewController::saveRoute() {
  if (!holdsEndingTrip()) return;
  if (services_.routeRecorder->route()->locationPointsArray().size() > 2) {
    showSavedAlert();
  } else {
    showNotEnoughDataAlert();
  }
}

void TripViewController::showSavedAlert() {
  presentAlert(
      *this, "", localized(LocalizationKey::alertSuccessfullySavedRoute),
      AlertControllerStyle::alert,
      {AlertAction::create(localized(LocalizationKey::actionOK), AlertActionStyle::defaultStyle,
                           act([](TripViewController& self) { self.stopRoute(RemoveData::no); }))});
}

void TripViewController::showNotEnoughDataAlert() {
  auto resumeTrip = act([](TripViewController& self) {
    if (!self.holdsEndingTrip()) return;
    self.services_.analytics->logAlertNoDataResume();
    self.resumeRoute();
  });
  auto remove = act([](TripViewController& self) {
    if (!self.holdsEndingTrip()) return;
    self.services_.analytics->logAlertNoDataDelete();
    self.showDeleteConfirmation();
  });
  presentAlert(
      *this, "", localized(LocalizationKey::alertNotEnoughData), AlertControllerStyle::alert,
      {AlertAction::create(localized(LocalizationKey::actionResume), AlertActionStyle::defaultStyle,
                           resumeTrip),
       AlertAction::create(localized(LocalizationKey::actionDelete), AlertActionStyle::destructive,
                           remove),
       AlertAction::create(localized(LocalizationKey::actionCancel), AlertActionStyle::cancel)});
  services_.analytics->logAlertNoDataImpression();
}

void TripViewController::showDeleteConfirmation() {
  if (!holdsEndingTrip()) return;
  presentAlert(
      *this, "", localized(LocalizationKey::alertDeleteRouteTitle), AlertControllerStyle::alert,
      {AlertAction::create(localized(LocalizationKey::actionCancel), AlertActionStyle::cancel),
       AlertAction::create(
           localized(LocalizationKey::actionYes), AlertActionStyle::defaultStyle,
           act([](TripViewController& self) { self.stopRoute(RemoveData::yes); }))});
}

void TripViewController::stopRoute(RemoveData discard) {
  if (!holdsEndingTrip()) return;
  const trellium::RoutePtr route = services_.routeRecorder->route();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  services_.routeRecorder->stop(discard, [weak](bool saved) {
    // The trip's crash-recovery copy stays; the next launch brings it back.
    auto self = weak.lock();
    if (saved || !self) return;
    presentAlert(*self, "", localized(LocalizationKey::alertUnableSaveRoute),
                 AlertControllerStyle::alert,
                 {AlertAction::create(localized(LocalizationKey::actionOK),
                                      AlertActionStyle::defaultStyle)});
  });
  endingTrip_.reset();
  services_.analytics->logRouteEnded(
      *route, discard == RemoveData::yes ? TripEnding::discarded : TripEnding::saved,
      TripOrigin::phone);
}

}  // namespace korvane
