// The trip controls of the tablet trip screen: start, pause, resume and end, the external actions
// and the speedometer panel's other requests. Every control first closes the name editing, so a
// name being typed reaches the recorder before the control acts. Ending is the end-of-trip flow
// both devices share; this screen only anchors its end actions at the end button.

#include "app/modules/active_trip/pad/trip_view_controller.hpp"
#include "platform/ui/nib.hpp"

namespace korvane {

namespace {

std::function<void()> requiredHook(const std::function<void()>& hook, std::string_view name) {
  if (!hook) platform::fatalError("The trip screen's " + std::string(name) + " hook is missing");
  return hook;
}

}  // namespace

void TripViewController::closeNameEditing() {
  panel()->endEditing(true);
}

void TripViewController::startRoute() {
  closeNameEditing();
  controls_->start(*this, weak_from_this());
}

void TripViewController::pauseRoute() {
  closeNameEditing();
  controls_->pause();
}

void TripViewController::resumeRoute() {
  closeNameEditing();
  controls_->resume(*this, weak_from_this());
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

void TripViewController::showEndActions() {
  endFlow_->showEndActions();
}

void TripViewController::anchorEndActions(platform::AlertController& sheet) {
  auto end = platform::requireOutlet(panel()->endButton, "endButton");
  auto& popover = sheet.popoverPresentationController();
  popover.setSourceView(end);
  popover.setSourceRect(end->bounds());
}

void TripViewController::saveRoute() {
  endFlow_->saveChosen();
}

void TripViewController::showSavedAlert() {
  endFlow_->showSavedAlert();
}

void TripViewController::showNotEnoughDataAlert() {
  endFlow_->showNotEnoughDataAlert();
}

void TripViewController::showDeleteConfirmation() {
  endFlow_->showDeleteConfirmation();
}

void TripViewController::stopRoute(RemoveData discard) {
  endFlow_->stop(discard);
}

}  // namespace korvane
