#pragma once

// EndTripFlow: ending a paused trip, the one flow that the phone's paused-trip sheet and the
// tablet's trip screen both run. The end actions offer save, delete and cancel; save refuses a
// store that cannot take the trip, stores a trip of more than two points and then says whether
// the store took it, and offers a shorter one resume or delete; delete asks for confirmation;
// the stop ends the trip and logs its end. A screen supplies only where the alerts stand and its
// own steps (EndTripScreen).
//
// States: idle -> ending (showEndActions() found a paused trip) -> idle (stop(), or a new
// showEndActions() that finds none). The alerts are answered later, on the main thread.
// Invariants:
//   1. The flow acts on one trip: the one the recorder held, paused, when the end actions were
//      shown (EndingTrip). Every later step (save, delete, Yes, resume) first checks that the
//      recorder still holds that trip, paused, and otherwise does nothing: an alert left open
//      after the trip was ended or replaced elsewhere (the watch, a widget) never touches the new
//      state.
//   2. "Saved" is said only of a trip the store took, and only after it took it: save stops the
//      recorder, which hands the trip to the store, and the alert follows the store's answer --
//      "saved" (its OK only dismisses), or "could not be saved" with the trip back, paused and
//      whole. While the store fails, save says at once that the trip could not be saved and the
//      trip stays paused.
//   3. A name still being typed is committed before the recorder stops, so a saved trip carries
//      the name typed last.
//   4. Every cancel leaves the recorder and the screen as they were.
//   5. The alerts hold the flow weakly and the flow holds its screen weakly: an alert left on
//      screen keeps neither alive, and does nothing once they are gone.
// Main thread only: its ways in (showEndActions(), stop() and every alert's step) assert it.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/core/analytics_logging.hpp"
#include "app/kit/localization_key.hpp"
#include "app/modules/active_trip/ending_trip.hpp"
#include "app/services/route_recorder.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/view_controller.hpp"

namespace korvane {

/// What a screen that ends trips supplies to the flow.
class EndTripScreen {
 public:
  virtual ~EndTripScreen() = default;
  /// Where the flow's alerts stand.
  virtual platform::ViewController& endTripPresenter() = 0;
  /// Points the end actions' sheet at what opened it (the tablet's popover); nothing otherwise.
  virtual void anchorEndActions(platform::AlertController& sheet) { (void)sheet; }
  /// Hands a name still being typed to the recorder.
  virtual void commitTypedName() = 0;
  /// Resumes the paused trip through the trip controls (the not-enough-data alert's Resume).
  virtual void resumeTrip() = 0;
  /// The trip was ended here, saved or discarded; nothing by default.
  virtual void tripDidEnd() {}
};

/// What the flow uses (every member is required).
struct EndTripFlowServices {
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<IAnalyticsLogger> analytics;
};

class EndTripFlow : public std::enable_shared_from_this<EndTripFlow> {
  struct Passkey {};

 public:
  static std::shared_ptr<EndTripFlow> create(EndTripFlowServices services,
                                             std::weak_ptr<EndTripScreen> screen);
  EndTripFlow(Passkey, EndTripFlowServices services, std::weak_ptr<EndTripScreen> screen);

  /// The action sheet: "Action__Save", "Action__Delete" (destructive), "Action__Cancel"; only
  /// while the recorder holds a paused trip, which the flow then ends (invariant 1).
  void showEndActions();
  /// A store that fails: the unable-to-save alert; more than two points: stop() keeping the
  /// trip; else the not-enough-data alert.
  void saveChosen();
  /// "Alert__SuccessfullySavedRoute" with "Action__OK", which dismisses it.
  void showSavedAlert();
  /// "Alert__NotEnoughData" with "Action__Resume", "Action__Delete" (destructive) and
  /// "Action__Cancel"; each shown and chosen action is logged.
  void showNotEnoughDataAlert();
  /// "Alert__UnableSaveRoute" with "Action__OK"; the trip stays as it is.
  void showUnableToSaveAlert();
  /// "Alert__DeleteRouteTitle" with "Action__Cancel" first, then "Action__Yes", which stops the
  /// recorder discarding the trip.
  void showDeleteConfirmation();
  /// Commits a typed name, stops the recorder (keeping the trip unless `discard`), tells the
  /// screen and logs the trip's end; a kept trip is then told saved or not, as the store
  /// answers.
  void stop(RemoveData discard);

  /// Whether the recorder still holds the trip the end actions were shown for, paused.
  bool holdsEndingTrip() const;

 private:
  /// An alert action's handler that runs `step` on the flow while it lives (invariant 5).
  platform::AlertAction::Handler act(std::function<void(EndTripFlow&)> step);
  /// Places `alert` on the screen (presentOnTop: after an alert that stands there), animated;
  /// nothing when the screen is gone.
  void present(const std::shared_ptr<platform::AlertController>& alert);
  /// An alert without a title, with the text of `message` and `actions` in order.
  void presentAlert(LocalizationKey message,
                    const std::vector<std::shared_ptr<platform::AlertAction>>& actions);

  EndTripFlowServices services_;
  std::weak_ptr<EndTripScreen> screen_;
  std::optional<EndingTrip> endingTrip_;
};

}  // namespace korvane
