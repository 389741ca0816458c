#pragma once

// TripControls: starting, pausing and resuming a trip as both the phone's tab container (and the
// paused-trip sheet it hosts) and the tablet's trip screen carry them out, from their buttons and
// from outside requests. A start
// passes the gates (location services, then the store) and donates the start activity; a pause
// asks for a review; a resume needs location services only. A closed gate presents its alert on
// the screen that asked.
//
// State: the user activity made current by the last start (none before). Main thread only:
// each control asserts it.

#include <functional>
#include <memory>
#include <optional>

#include "app/core/external_action.hpp"
#include "app/kit/screen_environment.hpp"
#include "platform/foundation/user_activity.hpp"

namespace platform {
class IActivityDonations;
class ViewController;
}  // namespace platform

namespace korvane {

class DatabaseProvider;
class IAnalyticsLogger;
class ILocationService;
class IRouteRecorder;
class IStoreReview;

/// What the controls use (every member is required but the donations; the store and the review
/// serve start and pause only).
struct TripControlsServices {
  std::shared_ptr<IRouteRecorder> routeRecorder;
  std::shared_ptr<ILocationService> locationService;
  std::shared_ptr<DatabaseProvider> databaseProvider;
  std::shared_ptr<IAnalyticsLogger> analytics;
  std::shared_ptr<IStoreReview> storeReview;
  std::shared_ptr<platform::IActivityDonations> activityDonations;  // none: nothing donated
  /// Where the signal-off alert's button opens the settings page.
  ScreenEnvironment environment;

  /// Cut from a screen's bundle that holds them under the same names (the phone's tab container,
  /// the tablet's trip screen).
  template <class Bundle>
  static TripControlsServices of(const Bundle& bundle) {
    return {bundle.routeRecorder, bundle.locationService, bundle.databaseProvider,
            bundle.analytics,     bundle.storeReview,     bundle.activityDonations,
            bundle.environment};
  }
};

class TripControls {
 public:
  /// What a screen does for each control an outside request asks for.
  struct Actions {
    std::function<void()> start;
    std::function<void()> pause;
    std::function<void()> resume;
    std::function<void()> end;
  };

  explicit TripControls(TripControlsServices services) : services_(std::move(services)) {}

  /// Starts a trip when the gates are open (running `beforeStart` first) and donates the start;
  /// a closed gate presents why on `presenter`. The signal-off alert's OK pauses a trip still
  /// recording while `screen` exists.
  void start(platform::ViewController& presenter, std::weak_ptr<const void> screen,
             const std::function<void()>& beforeStart = {});
  /// Pauses and asks for a review.
  void pause();
  /// Resumes with location services on; without, presents the signal-off alert (the store
  /// plays no part). Whether the trip resumed.
  bool resume(platform::ViewController& presenter, std::weak_ptr<const void> screen);
  /// The start, pause and resume button: the control of the recorder's state.
  void toggle(platform::ViewController& presenter, std::weak_ptr<const void> screen,
              const std::function<void()>& beforeStart = {});
  /// An outside request, by the table of tripControlFor: the screen's action for the control it
  /// asks for; a start request is logged as a shortcut whether or not the trip started.
  void handle(ExternalAction action, const Actions& actions);

  /// The user activity the last start made current.
  const std::optional<platform::UserActivity>& currentUserActivity() const { return userActivity_; }

  /// The signal-off alert a closed location gate shows (see presentSignalOffAlert), its OK
  /// pausing a trip still recording while `screen` exists.
  void presentSignalOff(platform::ViewController& presenter, std::weak_ptr<const void> screen);

 private:
  TripControlsServices services_;
  std::optional<platform::UserActivity> userActivity_;
};

}  // namespace korvane
