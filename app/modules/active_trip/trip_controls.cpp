/*
 * Carries out trip controls on the recorder, with the checks and side effects that belong to each.
 * Buttons come in through toggle() or the single controls, and the recorder's state picks what
 * happens. Outside requests come in through handle(), which calls back into the screen's own
 * actions instead of the recorder, so the screen can do its part around each control.
 */
#include "app/modules/active_trip/trip_controls.hpp"

#include "app/core/activity_donation.hpp"
#include "app/core/analytics_logging.hpp"
#include "app/modules/active_trip/trip_control.hpp"
#include "app/modules/active_trip/trip_start_gates.hpp"
#include "app/services/store_review_helper.hpp"
#include "platform/foundation/main_thread.hpp"
#include "tracking/smart_location_vozudor.hpp"

namespace korvane {

void TripControls::start(platform::ViewController& presenter, std::weak_ptr<const void> screen,
                         const std::function<void()>& beforeStart) {
  platform::assertMainThread();
  switch (startGate(*services_.locationService, *services_.databaseProvider)) {
    case StartGate::locationOff:
      presentSignalOff(presenter, std::move(screen));
      return;
    case StartGate::storeNotReady:
      presentStoreNotReadyAlert(presenter, *services_.databaseProvider);
      return;
    case StartGate::open:
      // Runs only once the gates are open and before the recorder starts, so a refused start
      // leaves the screen as it was.
      if (beforeStart) beforeStart();
      services_.routeRecorder->start();
      // Replaces the activity of the previous start; a refused start keeps the old one.
      userActivity_ = donateStartRecordingActivity(services_.activityDonations);
      services_.analytics->logRouteStart(TripOrigin::phone);
      return;
  }
}

void TripControls::pause() {
  platform::assertMainThread();
  services_.routeRecorder->pause();
  services_.storeReview->requestReviewIfNeeded();
}

bool TripControls::resume(platform::ViewController& presenter, std::weak_ptr<const void> screen) {
  platform::assertMainThread();
  // Asks for location directly instead of through startGate(), which would also refuse a paused
  // trip over the store.
  if (!services_.locationService->vozudor().servicesAvailable()) {
    presentSignalOff(presenter, std::move(screen));
    return false;
  }
  services_.routeRecorder->resume();
  return true;
}

void TripControls::toggle(platform::ViewController& presenter, std::weak_ptr<const void> screen,
                          const std::function<void()>& beforeStart) {
  switch (services_.routeRecorder->state()) {
    case RouteManagerState::readyToRecord:
      start(presenter, std::move(screen), beforeStart);
      return;
    case RouteManagerState::recording:
      pause();
      return;
    case RouteManagerState::suspended:
      resume(presenter, std::move(screen));
      return;
  }
}

void TripControls::handle(ExternalAction action, const Actions& actions) {
  platform::assertMainThread();
  // Empty when the action doesn't fit the state: a pause request while suspended calls nothing and
  // logs nothing.
  const auto control = tripControlFor(action, services_.routeRecorder->state());
  if (!control) return;
  switch (*control) {
    case TripControl::start:
      // An empty std::function throws when called, so a screen must supply the action for each
      // control it can be asked for.
      actions.start();
      services_.analytics->logRouteStartShortcut();
      return;
    case TripControl::pause:
      actions.pause();
      return;
    case TripControl::resume:
      actions.resume();
      return;
    case TripControl::end:
      actions.end();
      return;
  }
}

void TripControls::presentSignalOff(platform::ViewController& presenter,
                                    std::weak_ptr<const void> screen) {
  // The environment is copied into the callback, so the button doesn't depend on this object still
  // existing.
  presentSignalOffAlert(presenter, std::move(screen), services_.routeRecorder,
                        [environment = services_.environment] { environment.openAppSettings(); });
}

}  // namespace korvane
