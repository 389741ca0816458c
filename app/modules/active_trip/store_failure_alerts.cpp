/*
 * Builds the alerts about the trip store and decides when a failed write is worth one. A failure
 * notification is copied and posted to the main loop, where writeDidFail() sorts it into damage or
 * an ordinary failure, checks the flags and presents the matching alert. The flags and the count
 * change only after an alert was really presented, so one that found no screen is tried again at a
 * later failure. Load-failure and rescue alerts are shown on request and leave that state alone.
 */
#include "app/modules/active_trip/store_failure_alerts.hpp"

#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"

namespace korvane {

using platform::StoreError;

namespace {

std::shared_ptr<platform::AlertController> failureAlert(LocalizationKey title,
                                                        LocalizationKey message,
                                                        const StoreError& error) {
  return makeStoreOKAlert(title, filledIn(localized(message), storeFailureReason(error)));
}

/// Whether the failure is a store file found changed under the app: nothing more is stored in
/// this run.
bool isDamage(const StoreError& error) {
  // Either sign is enough: an error with another code still counts as damage when it carries a
  // rescue folder.
  return error.code == StoreError::Code::corrupt ||
         error.userInfo.contains(DatabaseProvider::kRescueFolderKey);
}

/// `message` (its "%@" the folder), followed by how many saved trips read back from the folder
/// when any did.
std::string withKeptTrips(const RescuedTrips& rescued, LocalizationKey message) {
  std::string text = filledIn(localized(message), rescued.folder.string());
  // Both tests are needed to avoid announcing zero trips: a file kept whole may hold none. Kept
  // partly with 3 saved trips adds the counted sentence; kept whole with 0 leaves just the folder.
  if (rescued.kept != RescuedTrips::Kept::none && rescued.savedTrips > 0) {
    text += " " + localizedCount(LocalizationKey::alertStoreKeptTrips,
                                 static_cast<long long>(rescued.savedTrips));
  }
  return text;
}

/// The message of `whole`, `partly` or `none` for what `rescued` holds, with its saved trips.
std::string rescueMessage(const RescuedTrips& rescued, LocalizationKey whole,
                          LocalizationKey partly, LocalizationKey none) {
  using Kept = RescuedTrips::Kept;
  // Anything but whole or partly falls to `none`, for which withKeptTrips() adds no count.
  return withKeptTrips(rescued, rescued.kept == Kept::whole    ? whole
                                : rescued.kept == Kept::partly ? partly
                                                               : none);
}

}  // namespace

std::shared_ptr<platform::AlertController> makeStoreWriteFailedAlert(const StoreError& error) {
  return failureAlert(LocalizationKey::alertStoreWriteFailedTitle,
                      LocalizationKey::alertStoreWriteFailedMessage, error);
}

std::shared_ptr<platform::AlertController> makeStoreDamagedAlert(const StoreError& error) {
  // What changed, in the platform's words, is in the log; the user needs what to do, and what
  // the rescue holds.
  const auto rescued = RescuedTrips::of(error);
  // Without rescue details there is no folder to name, so this message is used unfilled.
  if (!rescued) {
    return makeStoreOKAlert(LocalizationKey::alertStoreDamagedTitle,
                            localized(LocalizationKey::alertStoreDamagedUnkeptMessage));
  }
  // SQLite found it damaged, and it left its path: the next start makes a new one.
  if (rescued->damagedStoreFile) {
    return makeStoreOKAlert(
        LocalizationKey::alertStoreFoundDamagedTitle,
        withKeptTrips(*rescued, LocalizationKey::alertStoreFoundDamagedMessage));
  }
  // Here the file wasn't marked as damaged, so the wording depends on how much the rescue kept.
  return makeStoreOKAlert(LocalizationKey::alertStoreDamagedTitle,
                          rescueMessage(*rescued, LocalizationKey::alertStoreDamagedMessage,
                                        LocalizationKey::alertStoreDamagedPartlyKeptMessage,
                                        LocalizationKey::alertStoreDamagedNoneKeptMessage));
}

std::shared_ptr<platform::AlertController> makeStoreRescuedAlert(const RescuedTrips& rescued) {
  // Tested before the damaged mark, so an empty file gets this alert even if both are set. Its
  // message names the folder but never a trip count.
  if (rescued.emptyStoreFile) {
    return makeStoreOKAlert(LocalizationKey::alertStoreEmptySetAsideTitle,
                            filledIn(localized(LocalizationKey::alertStoreEmptySetAsideMessage),
                                     rescued.folder.string()));
  }
  if (rescued.damagedStoreFile) {
    return makeStoreOKAlert(
        LocalizationKey::alertStoreDamagedRescuedTitle,
        withKeptTrips(rescued, LocalizationKey::alertStoreDamagedRescuedMessage));
  }
  // Two titles serve three messages: a partly kept rescue shares its title with a whole one, and
  // only the message tells them apart.
  return makeStoreOKAlert(rescued.kept == RescuedTrips::Kept::none
                              ? LocalizationKey::alertStoreRescuedNoneTitle
                              : LocalizationKey::alertStoreRescuedTitle,
                          rescueMessage(rescued, LocalizationKey::alertStoreRescuedMessage,
                                        LocalizationKey::alertStoreRescuedPartlyMessage,
                                        LocalizationKey::alertStoreRescuedNoneMessage));
}

std::shared_ptr<StoreFailureAlerts> StoreFailureAlerts::create(DatabaseProvider& provider,
                                                               platform::RunLoop& mainLoop,
                                                               Presenter presenter,
                                                               RecordingGoesOn recordingGoesOn) {
  // std::make_shared can't reach the private constructor, hence the plain new.
  auto alerts = std::shared_ptr<StoreFailureAlerts>(
      new StoreFailureAlerts(std::move(presenter), std::move(recordingGoesOn)));
  // The callbacks hold a weak pointer because the object owns their tokens: a strong one would
  // keep it alive through its own observers. `mainLoop` is captured by reference and must outlive
  // the observation.
  std::weak_ptr<StoreFailureAlerts> weak = alerts;
  alerts->failedObserver_ = provider.notifications().addObserver(
      DatabaseProvider::kWriteFailedNotification,
      [weak, &mainLoop](const platform::Notification& notification) {
        // The pointer form of any_cast gives null for another type instead of throwing, so a
        // notification without a StoreError is ignored.
        const auto* error = std::any_cast<StoreError>(&notification.userInfo);
        if (!error) return;
        // The error is copied since the pointer leads into the notification, which may be gone
        // when the task runs. The lock comes inside the task because the object can end between
        // posting and running.
        mainLoop.post([weak, error = *error] {
          if (auto self = weak.lock()) self->writeDidFail(error);
        });
      });
  alerts->recoveredObserver_ =
      provider.notifications().addObserver(DatabaseProvider::kWritesRecoveredNotification,
                                           [weak, &mainLoop](const platform::Notification&) {
                                             // Ends the episode, so the next failure during a
                                             // recording alerts again. `damageTold_` stays set for
                                             // the object's lifetime.
                                             mainLoop.post([weak] {
                                               if (auto self = weak.lock())
                                                 self->inEpisode_ = false;
                                             });
                                           });
  return alerts;
}

StoreFailureAlerts::StoreFailureAlerts(Presenter presenter, RecordingGoesOn recordingGoesOn)
    : presenter_(std::move(presenter)), recordingGoesOn_(std::move(recordingGoesOn)) {}

void StoreFailureAlerts::showLoadFailure(const StoreError& error) {
  present(makeStoreLoadFailedAlert(error));
}

void StoreFailureAlerts::showRescueFolder(const RescuedTrips& rescued) {
  present(makeStoreRescuedAlert(rescued));
}

// Damage is handled first and without asking whether a trip records. For ordinary failures while
// recording, the sequence fail, fail, stored, fail shows two alerts: the second failure falls in
// the open episode, and the stored write closes it.
void StoreFailureAlerts::writeDidFail(const StoreError& error) {
  if (isDamage(error)) {
    // `damageTold_` is tested first, so a repeated damage report doesn't even build an alert.
    if (damageTold_ || !present(makeStoreDamagedAlert(error))) return;
    damageTold_ = true;
    // Opening the episode too keeps ordinary failures that follow from adding the other alert on
    // top of this one.
    inEpisode_ = true;
    ++writeAlertsShown_;
    return;
  }
  // Its words are true only of a trip being recorded (invariant 1).
  if (inEpisode_ || !recordingGoesOn_ || !recordingGoesOn_()) return;
  if (!present(makeStoreWriteFailedAlert(error))) return;  // told at the next failure instead
  inEpisode_ = true;
  ++writeAlertsShown_;
}

bool StoreFailureAlerts::present(const std::shared_ptr<platform::AlertController>& alert) {
  // The presenter is asked anew for each alert, so it goes over the screen current at that moment.
  // No callback or no controller reports false, which the callers take as not told.
  const auto presenter = presenter_ ? presenter_() : nullptr;
  if (!presenter) return false;
  return presentOnTop(*presenter, alert);
}

}  // namespace korvane
