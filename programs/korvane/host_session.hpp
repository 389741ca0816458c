#pragma once

// HostSession: one run of the korvane host, in the steps runHost takes them.
//
// Design note.
//  States, in order, each entered by the named method: created -> prepared (prepare(): folders
//  and their lock, clock, location source, the before-launch steps) -> launched (launch()) ->
//  listening (listen(), with --listen) -> ran (run(): the main loop until the run's end) ->
//  finished (finish(): final screenshot, store drained, summary). A method called out of this order
//  stops the program.
//  1. status() is kSuccess until a step fails; a failed prepare() leaves the app unlaunched, any
//     later failure still leaves the run the orderly way (finish() drains the store).
//  2. Steps of one lane run in order (see host_steps.hpp); requests from the socket are delivered
//     between the host's own turns, as the loop drains.
//  3. The host builds none of the app's services: it reads the ones the app assembled, through
//     the container's keys and the application delegate's AssembledServices, after launch().
//  4. The run always ends: at --run-for, once its work is done, or with kReplayNotStarted when a
//     replay waits for a start that nothing will give. App time only moves forward, and starts
//     no earlier than the newest point of the interrupted trip the app will resume.
//  5. The data folder's lock is held from prepare() until the session goes; a folder another app
//     holds ends prepare() with kDataFolderInUse before anything in it is read or written.
// Main thread only: the thread that makes the session runs the main loop, and each stage
// (enter()) and each outside request (deliver()) asserts it.

#include <cstddef>
#include <deque>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/data_folder_lock.hpp"
#include "platform/foundation/date.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/local_request.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/result.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/subscription.hpp"
#include "platform/location/location_manager.hpp"
#include "programs/korvane/host_cloud.hpp"
#include "programs/korvane/host_options.hpp"
#include "programs/korvane/host_steps.hpp"

namespace platform {
class AlertController;
class Application;
class LocalRequestServer;
class MailOutbox;
class ReplayLocationSource;
class UserDefaults;
class VirtualClock;
class Window;
namespace watch {
class SocketWatchSession;
}  // namespace watch
}  // namespace platform

namespace korvane {
class AppDelegate;
}  // namespace korvane

namespace korvane::host {

class StatePrinter;
class WatchPrinter;

/// One turn of a run at a finite speed: how far app time moves, and the real time the turn
/// takes for it.
struct PacedTurn {
  double appSeconds = 0;
  double realSeconds = 0;
};

/// The turn at `speed` app seconds per real second with `room` app seconds left before the end
/// (infinite while it is open): a real tick's worth, but no more than the room, and while the end
/// is open no more than a second of app time, so that an end is noticed soon once known; a
/// shorter turn also sleeps less, so that the run keeps its speed.
PacedTurn pacedTurn(double speed, double room);

class HostSession {
 public:
  HostSession(const HostOptions& options, std::ostream& out, std::ostream& err);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  // --- the run, in order ---
  bool prepare();
  void launch();
  void listen();
  void run();
  void finish();
  int status() const { return status_; }

  // --- what steps use ---
  platform::Application& application();
  platform::Window& window();
  /// The standard user defaults of the data folder; only before launch (the app reads them then).
  platform::UserDefaults& standardDefaults();
  /// The alert or action sheet on screen, if any.
  std::shared_ptr<platform::AlertController> shownAlert() const;
  /// Prints the alert on screen, if any, as `alert "TITLE" (MESSAGE) with actions "A" ...`, once
  /// per alert: scripts read what the app told the user from the output.
  void reportShownAlert();
  /// Writes the window as "NNN-<name>.png" into the --screenshots folder (nothing without it).
  void screenshot(const std::string& name);
  /// Whether the app took the request.
  bool deliver(const OutsideRequest& request);
  /// Performs the app intent `name` and prints its dialog: the dialog, or why there is none.
  platform::Result<platform::LocalRequestDialog, std::string> performAppIntent(
      const std::string& name);
  std::ostream& out() { return out_; }

  static std::string describeAlert(const platform::AlertController& alert);
  /// The presented screens from the root, with their shown children and the alert, if any.
  std::string visibleScreen() const;

 private:
  enum class Stage { created, prepared, launched, listening, ran, finished };
  struct PendingStep {
    HostStep step;
    const StepKind* kind;
    std::size_t number;      // 1-based, in the order the steps were given
    std::string waitingFor;  // why it has not run yet, once it had to wait
  };

  void enter(Stage from, Stage to);
  bool prepareFolders();
  bool prepareLocationSource();
  /// With --watch: listens on the watch socket and says "watch socket PATH".
  bool prepareWatch();
  bool runBeforeLaunchSteps();
  /// One turn: drain the loop, screenshot a changed screen, run the due steps.
  void turn(double elapsed);
  void runDueSteps(double elapsed);
  /// Once a step ran since the last time: runs the store's queued writes to their end and what
  /// they hand back to the loop. False when no step ran since, or no store is loaded to run them.
  bool letStoreAnswer();
  /// At the end: each step still waiting (or not yet due) fails the run, named with what it
  /// waited for; in a run the user stopped it is only named.
  void failUnrunSteps();
  /// App seconds since launch at which the run ends, as known at `elapsed`; infinity while the
  /// replay plays or steps are to come.
  double runEnd(double elapsed);
  /// Moves app time towards `end`: a tick of real time at --speed N, at --speed max straight to
  /// the next event that must happen at its time (repeating timers do not hold it up).
  void advance(double elapsed, double end);
  /// Whether a step of some lane is due at `elapsed`.
  bool hasDueStep(double elapsed) const;
  /// Waits until the background work the app started (the store's queued writes, the map
  /// pictures in flight) has answered and the answers ran on the loop, in turn, until a turn of
  /// the loop finds nothing to do.
  void settleAppWork();
  /// App seconds of the earliest step still to come after `elapsed` (infinity when none).
  double nextStepTime(double elapsed) const;
  /// True (with a message and kReplayNotStarted) when a replay without --run-for has not started
  /// long after every step ran: location refused, no consent, an alert nobody answers.
  bool replayCannotStart(double elapsed);

  /// Prints "preview <path>" for each trip picture in the previews' two folders.
  void reportPreviews();
  /// Prints "store write failed: <reason>" once per failure episode (main thread).
  void reportStoreFailures();
  /// At the end: the store's load error or a write left unstored sets the status.
  void reportStoreOutcome();

  const HostOptions& options_;
  std::ostream& out_;
  std::ostream& err_;
  Stage stage_ = Stage::created;
  int status_ = 0;

  std::optional<platform::Sandbox> sandbox_;
  std::optional<platform::DataFolderLock> dataFolderLock_;  // held for the session's life
  std::optional<platform::files::CreationAnchor> creationAnchor_;
  std::shared_ptr<platform::VirtualClock> clock_;
  platform::Date launchTime_{0};
  platform::AuthorizationStatus authorization_ = platform::AuthorizationStatus::notDetermined;
  std::shared_ptr<platform::ReplayLocationSource> source_;
  std::shared_ptr<platform::UserDefaults> standardDefaults_;
  std::shared_ptr<platform::Application> application_;
  std::shared_ptr<AppDelegate> delegate_;
  std::shared_ptr<StatePrinter> printer_;
  platform::Subscription printerSubscription_;
  std::unique_ptr<platform::LocalRequestServer> requestServer_;
  std::shared_ptr<platform::watch::SocketWatchSession> watchLink_;  // with --watch
  CloudConnection cloud_;
  std::shared_ptr<platform::MailOutbox> mailOutbox_;  // with --mail-outbox
  std::shared_ptr<WatchPrinter> watchPrinter_;        // likewise
  int adRegistrations_ = 0;
  // Failure episodes of the store's writes, heard on the writer thread, printed on main.
  struct StoreEpisodes {
    std::mutex mutex;  // guards the members below
    bool inEpisode = false;
    std::vector<std::string> unprinted;  // the first reason of each episode not printed yet
  };
  std::shared_ptr<StoreEpisodes> storeEpisodes_ = std::make_shared<StoreEpisodes>();
  platform::ObserverToken storeFailedObserver_, storeRecoveredObserver_;

  std::map<StepLane, std::deque<PendingStep>> lanes_;
  bool timedWork_ = false;  // requests or --step given: the run lasts until they are done
  double latestStep_ = 0;   // app seconds of the latest step
  bool stepRanSinceStoreAnswered_ = false;  // see letStoreAnswer()
  double lastActivity_ = 0;                 // app seconds when the replay last played a fix
  std::size_t lastPlayed_ = 0;
  std::size_t reportedURLs_ = 0;  // the app's opened URLs printed so far
  std::string lastScreen_;
  std::weak_ptr<platform::AlertController> reportedAlert_;  // the last alert printed
  int screenshotIndex_ = 0;
};

}  // namespace korvane::host
