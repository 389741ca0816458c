/*
 * Builds the alerts for a trip store that cannot be used, from localized texts. A load error is
 * first turned into a reason, which is then set into the alert's message;
 * presentStoreNotReadyAlert() picks the alert from the store's state and presents it.
 */
#include "app/modules/saved_trip/trip_store_alerts.hpp"

namespace korvane {

using platform::StoreError;

// Only the first marker is replaced, and a message without one comes back unchanged, so a
// translation that lacks it loses the value but still shows.
std::string filledIn(std::string message, const std::string& value) {
  if (const auto at = message.find("%@"); at != std::string::npos) message.replace(at, 2, value);
  return message;
}

std::shared_ptr<platform::AlertController> makeStoreOKAlert(LocalizationKey title,
                                                            std::string message) {
  return makeAlert(localized(title), std::move(message), platform::AlertControllerStyle::alert,
                   {platform::AlertAction::create(localized(LocalizationKey::actionOK),
                                                  platform::AlertActionStyle::defaultStyle)});
}

std::string storeFailureReason(const StoreError& error) {
  switch (error.cause()) {
    case StoreError::Cause::diskFull:
      return localized(LocalizationKey::storeFailureDiskFull);
    case StoreError::Cause::readOnly:
      return localized(LocalizationKey::storeFailureReadOnly);
    case StoreError::Cause::damaged:
      return localized(LocalizationKey::storeFailureDamaged);
    case StoreError::Cause::otherProgram:
      return localized(LocalizationKey::storeFailureOtherProgram);
    case StoreError::Cause::cannotMigrate:
      return localized(LocalizationKey::storeFailureCannotMigrate);
    case StoreError::Cause::newerVersion:
      return localized(LocalizationKey::storeFailureNewerVersion);
    // Leaves the switch for the general text, which carries the error's own description. Without a
    // default label, a compiler can warn when a new cause has no case.
    case StoreError::Cause::other:
      break;
  }
  return filledIn(localized(LocalizationKey::storeFailureOther), error.description);
}

std::shared_ptr<platform::AlertController> makeStoreLoadFailedAlert(const StoreError& error) {
  return makeStoreOKAlert(
      LocalizationKey::alertStoreLoadFailedTitle,
      filledIn(localized(LocalizationKey::alertStoreLoadFailedMessage), storeFailureReason(error)));
}

std::shared_ptr<platform::AlertController> makeStoreReadOnlyAlert() {
  return makeStoreOKAlert(LocalizationKey::alertStoreReadOnlyTitle,
                          localized(LocalizationKey::alertStoreReadOnlyMessage));
}

std::shared_ptr<platform::AlertController> presentStoreNotReadyAlert(
    platform::ViewController& presenter, const DatabaseProvider& store, WhenHidden whenHidden) {
  std::shared_ptr<platform::AlertController> alert;
  // The load error is tested first, so it wins over read-only when both hold. The last branch
  // takes every other state, a ready store included, so callers must ask only when the store is
  // not ready.
  if (const auto error = store.loadError()) {
    alert = makeStoreLoadFailedAlert(*error);
  } else if (store.isReadOnly()) {
    alert = makeStoreReadOnlyAlert();
  } else {
    alert = makeAlert(std::string(), localized(LocalizationKey::alertDatabaseMigration),
                      platform::AlertControllerStyle::alert,
                      {platform::AlertAction::create(localized(LocalizationKey::actionOK),
                                                     platform::AlertActionStyle::defaultStyle)});
  }
  presentOnTop(presenter, alert, whenHidden);
  return alert;
}

}  // namespace korvane
