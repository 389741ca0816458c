#pragma once

// What the user is told when the trip store does not work: an alert once per episode of failed
// writes, the alert that says why a store that failed to load cannot record, the alert that a
// store file was changed under the app (restart, and where the rescue is), and at a later launch
// where an earlier run's rescue is.
//
// Invariants:
//  1. The write-failure alert ("Your Trip Is Not Being Saved": recording goes on in memory) is
//     said only while a recording goes on, once per episode: the first failure that comes while
//     a trip records, after launch or after a write was stored again, shows it; further failures
//     of the same episode show nothing. A failure while nothing records shows nothing here: a
//     failed save is told by the end-of-trip flow alone, and a crash-recovery copy that could not
//     be removed after its trip was stored is dropped by the next launch. A store file found
//     damaged is told once, whatever the episode: nothing is stored for the rest of the run, so
//     the alert promises no save and names the rescue folder.
//  2. The provider's notifications arrive on its writer thread; they are posted to the main
//     run loop, where everything else happens. Observers are held by token and end with this.

#include <filesystem>
#include <memory>
#include <string>

#include "app/modules/saved_trip/trip_store_alerts.hpp"
#include "app/storage/database_provider.hpp"
#include "app/storage/rescued_trips.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/store/store_error.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// "Your Trip Is Not Being Saved", with the reason, and an OK action.
std::shared_ptr<platform::AlertController> makeStoreWriteFailedAlert(
    const platform::StoreError& error);
/// "Restart Korvane to Go On Saving" (a file changed outside the app) or "Korvane's Trip File Is
/// Damaged" (a file SQLite found damaged, moved into the rescue folder), naming the rescue folder
/// and what reads back from it, and an OK action.
std::shared_ptr<platform::AlertController> makeStoreDamagedAlert(const platform::StoreError& error);
/// "Earlier Trips Kept Aside", naming the rescue folder and the saved trips that read back from
/// it ("Earlier Trips Could Not Be Kept" when none do; "Damaged Trip File Set Aside" for a file
/// SQLite found damaged), and an OK action.
std::shared_ptr<platform::AlertController> makeStoreRescuedAlert(const RescuedTrips& rescued);

class StoreFailureAlerts : public std::enable_shared_from_this<StoreFailureAlerts> {
 public:
  /// A controller of the screen the alerts go over (presentOnTop), or null.
  using Presenter = std::function<std::shared_ptr<platform::ViewController>()>;
  /// Whether a trip is being recorded now (invariant 1).
  using RecordingGoesOn = std::function<bool()>;

  /// Observes `provider`'s write failures; alerts go over `presenter`'s controller.
  static std::shared_ptr<StoreFailureAlerts> create(DatabaseProvider& provider,
                                                    platform::RunLoop& mainLoop,
                                                    Presenter presenter,
                                                    RecordingGoesOn recordingGoesOn);

  /// Shows the load-failure alert at once.
  void showLoadFailure(const platform::StoreError& error);
  /// Shows at once what an earlier run kept of its trips in a rescue folder.
  void showRescueFolder(const RescuedTrips& rescued);
  /// Write-failure alerts shown so far.
  int writeFailureAlertsShown() const { return writeAlertsShown_; }

 private:
  StoreFailureAlerts(Presenter presenter, RecordingGoesOn recordingGoesOn);
  void writeDidFail(const platform::StoreError& error);
  bool present(const std::shared_ptr<platform::AlertController>& alert);

  Presenter presenter_;
  RecordingGoesOn recordingGoesOn_;
  bool inEpisode_ = false;  // an alert was shown for the failures since the last stored write
  bool damageTold_ = false;
  int writeAlertsShown_ = 0;
  platform::ObserverToken failedObserver_, recoveredObserver_;
};

}  // namespace korvane
