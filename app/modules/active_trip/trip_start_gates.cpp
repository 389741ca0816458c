/*
 * Decides whether a trip may start and builds the alert for missing location services. The check
 * only reports the first closed gate; presenting is left to the caller.
 */
#include "app/modules/active_trip/trip_start_gates.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"

namespace korvane {

StartGate startGate(ILocationService& location, const DatabaseProvider& store) {
  if (!location.vozudor().servicesAvailable()) return StartGate::locationOff;
  // A loaded store that is read-only counts as not ready, since a trip couldn't be saved to it.
  // With location off as well, this line isn't reached and locationOff is the answer.
  return store.isLoaded() && !store.isReadOnly() ? StartGate::open : StartGate::storeNotReady;
}

void presentSignalOffAlert(platform::ViewController& presenter, std::weak_ptr<const void> screen,
                           std::shared_ptr<IRouteRecorder> recorder,
                           std::function<void()> openAppSettings) {
  using platform::AlertAction;
  using platform::AlertActionStyle;
  presentOnTop(
      presenter,
      makeAlert(localized(LocalizationKey::alertSignalOffTitle),
                localized(LocalizationKey::alertSignalOffText),
                platform::AlertControllerStyle::alert,
                {AlertAction::create(localized(LocalizationKey::alertOpenSettings),
                                     AlertActionStyle::defaultStyle,
                                     [openAppSettings = std::move(openAppSettings)](AlertAction&) {
                                       if (openAppSettings) openAppSettings();
                                     }),
                 AlertAction::create(
                     localized(LocalizationKey::actionOK), AlertActionStyle::defaultStyle,
                     [screen = std::move(screen), recorder = std::move(recorder)](AlertAction&) {
                       // Checked when OK is tapped, not when the alert is built: a trip paused or
                       // ended meanwhile is left alone. The weak `screen` doesn't keep the screen
                       // alive, while the recorder is held by the action.
                       if (!screen.expired() && recorder->state() == RouteManagerState::recording) {
                         recorder->pause();
                       }
                     })}));
}

}  // namespace korvane
