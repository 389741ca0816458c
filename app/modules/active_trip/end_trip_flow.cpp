/*
 * Runs the end of a trip as steps linked by alert buttons. showEndActions() captures the paused
 * trip in endingTrip_, handlers made by act() come back into the flow when a button is tapped, and
 * each step that would change the trip asks holdsEndingTrip() first. Saving and confirmed deletion
 * meet in stop(), which clears endingTrip_; resuming leaves through the screen instead.
 */
#include "app/modules/active_trip/end_trip_flow.hpp"

#include "app/kit/alert_presenting.hpp"
#include "platform/foundation/main_thread.hpp"

namespace korvane {

using platform::AlertAction;
using platform::AlertActionStyle;
using platform::AlertControllerStyle;

namespace {

// The default empty handler is for buttons that run no step of the flow, such as Cancel and OK.
std::shared_ptr<AlertAction> action(LocalizationKey title, AlertActionStyle style,
                                    AlertAction::Handler handler = {}) {
  return AlertAction::create(localized(title), style, std::move(handler));
}

}  // namespace

std::shared_ptr<EndTripFlow> EndTripFlow::create(EndTripFlowServices services,
                                                 std::weak_ptr<EndTripScreen> screen) {
  return std::make_shared<EndTripFlow>(Passkey{}, std::move(services), std::move(screen));
}

EndTripFlow::EndTripFlow(Passkey, EndTripFlowServices services, std::weak_ptr<EndTripScreen> screen)
    : services_(std::move(services)), screen_(std::move(screen)) {}

// Also false before anything was captured and after stop() has cleared it, so the callers need no
// separate check for an idle flow.
bool EndTripFlow::holdsEndingTrip() const {
  return endingTrip_ && endingTrip_->isHeldBy(*services_.routeRecorder);
}

// weak_from_this() works only on an object owned by a shared_ptr, which create() provides. The
// locked pointer keeps the flow alive until the step returns, even if its last outside owner lets
// go meanwhile.
platform::AlertAction::Handler EndTripFlow::act(std::function<void(EndTripFlow&)> step) {
  return [weak = weak_from_this(), step = std::move(step)](AlertAction&) {
    platform::assertMainThread();
    if (auto self = weak.lock()) step(*self);
  };
}

void EndTripFlow::present(const std::shared_ptr<platform::AlertController>& alert) {
  // Another alert may stand there already (the store's write failure, told as it happens): this
  // one then waits its turn.
  if (auto screen = screen_.lock()) presentOnTop(screen->endTripPresenter(), alert);
}

void EndTripFlow::presentAlert(LocalizationKey message,
                               const std::vector<std::shared_ptr<AlertAction>>& actions) {
  present(makeAlert("", localized(message), AlertControllerStyle::alert, actions));
}

void EndTripFlow::showEndActions() {
  platform::assertMainThread();
  // Each call overwrites the earlier capture, even with nothing, so a trip from a previous sheet
  // does not linger when the recorder has no paused trip now.
  endingTrip_ = EndingTrip::capture(*services_.routeRecorder);
  auto screen = screen_.lock();
  if (!endingTrip_ || !screen) return;
  auto sheet = makeAlert(std::nullopt, std::nullopt, AlertControllerStyle::actionSheet,
                         {action(LocalizationKey::actionSave, AlertActionStyle::defaultStyle,
                                 act([](EndTripFlow& flow) { flow.saveChosen(); })),
                          action(LocalizationKey::actionDelete, AlertActionStyle::destructive,
                                 act([](EndTripFlow& flow) { flow.showDeleteConfirmation(); })),
                          action(LocalizationKey::actionCancel, AlertActionStyle::cancel)});
  // The anchor is set before presenting, since a popover needs to know its source by the time it
  // appears.
  screen->anchorEndActions(*sheet);
  present(sheet);
}

// The store is checked before the points: a two-point trip on a failing store gets the
// unable-to-save alert, not the offer to resume or delete. The route is read without a null check
// because holdsEndingTrip() has just confirmed one.
void EndTripFlow::saveChosen() {
  if (!holdsEndingTrip()) return;
  if (services_.routeRecorder->isStoreFailing()) {
    // Saving now would fail: say so instead of "saved", and keep the trip paused.
    showUnableToSaveAlert();
  } else if (services_.routeRecorder->route()->locationPointsArray().size() > 2) {
    // Three points are enough to be saved; two or fewer lead to the question below.
    stop(RemoveData::no);
  } else {
    showNotEnoughDataAlert();
  }
}

void EndTripFlow::showSavedAlert() {
  presentAlert(LocalizationKey::alertSuccessfullySavedRoute,
               {action(LocalizationKey::actionOK, AlertActionStyle::defaultStyle)});
}

void EndTripFlow::showUnableToSaveAlert() {
  presentAlert(LocalizationKey::alertUnableSaveRoute,
               {action(LocalizationKey::actionOK, AlertActionStyle::defaultStyle)});
}

void EndTripFlow::showNotEnoughDataAlert() {
  // Both handlers check the trip before they log, so a tap on an outdated alert is not counted as
  // a choice.
  auto resume = act([](EndTripFlow& flow) {
    if (!flow.holdsEndingTrip()) return;
    flow.services_.analytics->logAlertNoDataResume();
    if (auto screen = flow.screen_.lock()) screen->resumeTrip();
  });
  auto remove = act([](EndTripFlow& flow) {
    if (!flow.holdsEndingTrip()) return;
    flow.services_.analytics->logAlertNoDataDelete();
    flow.showDeleteConfirmation();
  });
  presentAlert(LocalizationKey::alertNotEnoughData,
               {action(LocalizationKey::actionResume, AlertActionStyle::defaultStyle, resume),
                action(LocalizationKey::actionDelete, AlertActionStyle::destructive, remove),
                action(LocalizationKey::actionCancel, AlertActionStyle::cancel)});
  services_.analytics->logAlertNoDataImpression();
}

// Reached from the sheet and from the not-enough-data alert. The trip is checked here before
// asking and again in stop() after Yes, because it can change while the question is open.
void EndTripFlow::showDeleteConfirmation() {
  if (!holdsEndingTrip()) return;
  presentAlert(LocalizationKey::alertDeleteRouteTitle,
               {action(LocalizationKey::actionCancel, AlertActionStyle::cancel),
                action(LocalizationKey::actionYes, AlertActionStyle::defaultStyle,
                       act([](EndTripFlow& flow) { flow.stop(RemoveData::yes); }))});
}

void EndTripFlow::stop(RemoveData discard) {
  platform::assertMainThread();
  if (!holdsEndingTrip()) return;
  // Held strongly to the end of the method, so the screen that commits the name is also the one
  // told that the trip ended.
  auto screen = screen_.lock();
  // The name being typed belongs to this trip: it goes in while the recorder still holds it.
  if (screen) screen->commitTypedName();
  // This copy of the pointer keeps the route available for the log entry below, after the recorder
  // has been told to stop.
  const trellium::RoutePtr route = services_.routeRecorder->route();
  // What happened is said once the store answered (invariant 2): a trip it refused is back,
  // paused, with its crash-recovery copy.
  services_.routeRecorder->stop(discard, [weak = weak_from_this()](bool saved) {
    auto self = weak.lock();
    if (!self) return;
    if (saved) {
      self->showSavedAlert();
    } else {
      self->showUnableToSaveAlert();
    }
  });
  // From here holdsEndingTrip() is false, so a second stop() or a leftover button does nothing.
  // The two result alerts do not read endingTrip_, so the store may answer before or after this
  // line.
  endingTrip_.reset();
  if (screen) screen->tripDidEnd();
  // The logged ending follows the choice passed in, not the store's answer: RemoveData::no is
  // logged as saved, RemoveData::yes as discarded.
  services_.analytics->logRouteEnded(
      *route, discard == RemoveData::yes ? TripEnding::discarded : TripEnding::saved,
      TripOrigin::phone);
}

}  // namespace korvane
