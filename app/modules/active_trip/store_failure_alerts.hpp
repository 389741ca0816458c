#pragma once

// What the user is told when the trip store does not work: an alert once per episode of failed
// writes, and the alert that says why a store that failed to load cannot record.
//
// Invariants:
//  1. One write-failure alert per episode: the first failure after launch, or after a write was
//     stored again, shows it; further failures of the same episode show nothing.
//  2. The provider's notifications arrive on its writer thread; they are posted to the main
//     run loop, where everything else happens. Observers are held by token and end with this.

#include <memory>
#include <string>

#include "app/storage/database_provider.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/store/store_error.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// Why the store failed, as the end of a sentence ("the disk is full").
std::string storeFailureReason(const platform::StoreError& error);
/// "Your Trip Is Not Being Saved", with the reason, and an OK action.
std::shared_ptr<platform::AlertController> makeStoreWriteFailedAlert(
    const platform::StoreError& error);
/// "Trip History Unavailable", with the reason, and an OK action.
std::shared_ptr<platform::AlertController> makeStoreLoadFailedAlert(
    const platform::StoreError& error);

class StoreFailureAlerts : public std::enable_shared_from_this<StoreFailureAlerts> {
 public:
  /// The controller to present from (the top of the window's presentations), or null.
  using Presenter = std::function<std::shared_ptr<platform::ViewController>()>;

  /// Observes `provider`'s write failures; alerts go on `presenter`'s controller.
  static std::shared_ptr<StoreFailureAlerts> create(DatabaseProvider& provider,
                                                    platform::RunLoop& mainLoop,
                                                    Presenter presenter);

  /// Shows the load-failure alert at once.
  void showLoadFailure(const platform::StoreError& error);
  /// Write-failure alerts shown so far.
  int writeFailureAlertsShown() const { return writeAlertsShown_; }

 private:
  explicit StoreFailureAlerts(Presenter presenter);
  void writeDidFail(const platform::StoreError& error);
  bool present(const std::shared_ptr<platform::AlertController>& alert);

  Presenter presenter_;
  bool inEpisode_ = false;  // an alert was shown for the failures since the last stored write
  int writeAlertsShown_ = 0;
  platform::ObserverToken failedObserver_, recoveredObserver_;
};

}  // namespace korvane
