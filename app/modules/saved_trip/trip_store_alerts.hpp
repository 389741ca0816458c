#pragma once

// What the user is told of a trip store that cannot do what is asked of it, in the same words
// wherever it is asked (the start gates, the trip log, the store's own alerts): why it failed,
// the alert of a store that failed to load, of one that can only be read, and of one that is
// still loading.

#include <memory>
#include <string>

#include "app/kit/alert_presenting.hpp"
#include "app/kit/localization_key.hpp"
#include "app/storage/database_provider.hpp"
#include "platform/store/store_error.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// Why the store failed, as the end of a sentence ("the disk is full"): one text per cause.
std::string storeFailureReason(const platform::StoreError& error);
/// The text of `message` with its "%@" replaced by `value`.
std::string filledIn(std::string message, const std::string& value);
/// An alert titled `title` with `message` and one "Action__OK".
std::shared_ptr<platform::AlertController> makeStoreOKAlert(LocalizationKey title,
                                                            std::string message);
/// "Trip History Unavailable", with the reason, and an OK action.
std::shared_ptr<platform::AlertController> makeStoreLoadFailedAlert(
    const platform::StoreError& error);
/// "Trips Cannot Be Recorded": the store is on read-only media; an OK action.
std::shared_ptr<platform::AlertController> makeStoreReadOnlyAlert();

/// The store is not ready to record: a store that failed to load says why, one on read-only
/// media says so, and one that still loads (a migration) asks for patience
/// ("Alert__DatabaseMigration", no title, one "Action__OK"). Over `presenter`'s screen
/// (presentOnTop, `whenHidden` as there). The alert placed, standing or waiting.
std::shared_ptr<platform::AlertController> presentStoreNotReadyAlert(
    platform::ViewController& presenter, const DatabaseProvider& store,
    WhenHidden whenHidden = WhenHidden::shows);

}  // namespace korvane
