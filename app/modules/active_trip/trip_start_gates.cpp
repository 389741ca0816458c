#include "app/modules/active_trip/trip_start_gates.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/modules/active_trip/store_failure_alerts.hpp"
#include "platform/foundation/localization.hpp"

namespace korvane {

StartGate startGate(ILocationService& location, const DatabaseProvider& store) {
  if (!location.vozudor().servicesAvailable()) return StartGate::locationOff;
  return store.isLoaded() && !store.isReadOnly() ? StartGate::open : StartGate::storeNotReady;
}

void presentSignalOffAlert(platform::ViewController& presenter, std::weak_ptr<const void> screen,
                           std::shared_ptr<IRouteRecorder> recorder,
                           std::function<void()> openAppSettings) {
  using platform::AlertAction;
  using platform::AlertActionStyle;
  presentAlert(*topMostPresented(presenter.shared_from_this()),
               platform::localizedString("Alert__SignalOffTitle"),
               platform::localizedString("Alert__SignalOffText"),
               platform::AlertControllerStyle::alert,
               {AlertAction::create(platform::localizedString("Alert__OpenSettings"),
                                    AlertActionStyle::defaultStyle,
                                    [openAppSettings = std::move(openAppSettings)](AlertAction&) {
                                      if (openAppSettings) openAppSettings();
                                    }),
                AlertAction::create(
                    platform::localizedString("Action__OK"), AlertActionStyle::defaultStyle,
                    [screen = std::move(screen), recorder = std::move(recorder)](AlertAction&) {
                      if (!screen.expired() && recorder->state() == RouteManagerState::recording) {
                        recorder->pause();
                      }
                    })});
}

void presentStoreNotReadyAlert(platform::ViewController& presenter, const DatabaseProvider& store) {
  auto top = topMostPresented(presenter.shared_from_this());
  if (const auto error = store.loadError()) {
    top->present(makeStoreLoadFailedAlert(*error), true);
    return;
  }
  if (store.isReadOnly()) {
    top->present(makeStoreReadOnlyAlert(), true);
    return;
  }
  presentAlert(*top, std::string(), platform::localizedString("Alert__DatabaseMigration"),
               platform::AlertControllerStyle::alert,
               {platform::AlertAction::create(platform::localizedString("Action__OK"),
                                              platform::AlertActionStyle::defaultStyle)});
}

}  // namespace korvane
