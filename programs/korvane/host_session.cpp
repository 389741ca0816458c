#include "programs/korvane/host_session.hpp"

#include <cxxabi.h>
#include <signal.h>

#include <algorithm>
#include <any>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <limits>
#include <ostream>
#include <sstream>
#include <thread>
#include <typeinfo>
#include <utility>

#include "app/bridge/shared/app_group.hpp"
#include "app/bridge/watch_session.hpp"
#include "app/core/app_log_writer.hpp"
#include "app/kit/alert_presenting.hpp"
#include "app/services/map_image_generator.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/services/route_recorder.hpp"
#include "app/services/route_recorder_observer.hpp"
#include "app/startup/app_delegate.hpp"
#include "app/startup/injected_values.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/recorded_time_probe.hpp"
#include "app/storage/rescued_trips.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "platform/analytics/analytics_service.hpp"
#include "platform/foundation/clock.hpp"
#include "platform/foundation/data_folder_lock.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/local_request_server.hpp"
#include "platform/foundation/locale.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/terminal_text.hpp"
#include "platform/foundation/time_zone.hpp"
#include "platform/foundation/user_activity.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/nominatim_geocoder.hpp"
#include "platform/location/replay_file_source.hpp"
#include "platform/location/replay_track.hpp"
#include "platform/mail/mail_outbox.hpp"
#include "platform/maps/named_tile_source.hpp"
#include "platform/ui/alert_controller.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/bundle_info.hpp"
#include "platform/ui/device_profile.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/share_destination.hpp"
#include "platform/ui/window.hpp"
#include "platform/watch/socket_watch_session.hpp"
#include "platform/widgets/widget_center.hpp"
#include "programs/korvane/host_cloud.hpp"
#include "programs/korvane/host_run.hpp"

namespace korvane::host {

namespace {

/// The widget center that also says each reload on the host's output (--verbose; once a second
/// while recording, hence not by default).
class AnnouncedWidgetCenter final : public platform::widgets::IWidgetCenter {
 public:
  AnnouncedWidgetCenter(std::shared_ptr<platform::widgets::IWidgetCenter> center, std::ostream& out)
      : center_(std::move(center)), out_(out) {}
  void reloadTimelines(const std::string& kind) override {
    center_->reloadTimelines(kind);
    out_ << "widget-reload " << kind << std::endl;
  }

 private:
  std::shared_ptr<platform::widgets::IWidgetCenter> center_;
  std::ostream& out_;
};

/// The system's donations that also say each donation on the host's output.
class AnnouncedActivityDonations final : public platform::IActivityDonations {
 public:
  AnnouncedActivityDonations(std::shared_ptr<platform::IActivityDonations> donations,
                             std::ostream& out)
      : donations_(std::move(donations)), out_(out) {}
  bool donate(const platform::UserActivity& activity) override {
    const bool recorded = donations_->donate(activity);
    out_ << (recorded ? "donated " : "donation failed ") << activity.activityType << std::endl;
    return recorded;
  }

 private:
  std::shared_ptr<platform::IActivityDonations> donations_;
  std::ostream& out_;
};

/// Set by SIGTERM or SIGINT: the run leaves the orderly way (store drained) at its next turn.
volatile std::sig_atomic_t stopRequested = 0;

extern "C" void requestStop(int) {
  stopRequested = 1;
}

void installStopHandlers() {
  struct sigaction action {};
  action.sa_handler = requestStop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGINT, &action, nullptr);
}

constexpr double kRealTick = 0.02;       // seconds of real time per step at a finite speed
constexpr double kOpenEndStep = 1;       // app seconds per step at most while the end is open
constexpr double kSettleAfterWork = 5;   // seconds of app time after the last replayed fix
constexpr double kIdleRunLength = 10;    // seconds of app time without a replay or requests
constexpr double kReplayStartWait = 30;  // app seconds after the last step for a replay to start
constexpr int kSettleRounds = 8;         // turns of the loop and queues at most when settling

/// A controller's class name without its namespace ("OnboardingPageController").
std::string className(const platform::ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> demangled(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
  std::string name = status == 0 && demangled ? demangled.get() : mangled;
  const auto colon = name.rfind("::");
  return colon == std::string::npos ? name : name.substr(colon + 2);
}

/// A short file-name word for the top controller.
std::string screenWord(platform::Window& window) {
  auto top = topMostPresented(window.rootViewController());
  if (!top) return "empty";
  return className(*top);
}

std::string describeStep(const HostStep& step) {
  std::ostringstream text;
  text << step.at << ":" << step.kind;
  if (!step.argument.empty()) text << ":" << step.argument;
  return text.str();
}

}  // namespace

/// Prints every recorder state change, so a caller can follow the trip.
class StatePrinter final : public RouteRecorderObserver {
 public:
  StatePrinter(std::ostream& out, std::shared_ptr<IRouteRecorder> recorder)
      : out_(out), recorder_(std::move(recorder)) {}
  /// Every ten recorded points: "points <count>".
  void didUpdate(const trellium::RoutePtr& route) override {
    const std::size_t count = route ? route->locationPointsArray().size() : 0;
    if (count / 10 != reported_ / 10) out_ << "points " << count << std::endl;
    reported_ = count;
  }
  void didChangeState() override {
    out_ << "state " << static_cast<int>(recorder_->state());
    if (recorder_->route()) out_ << " route " << recorder_->route()->routeID();
    out_ << std::endl;
  }

 private:
  std::ostream& out_;
  std::shared_ptr<IRouteRecorder> recorder_;
  std::size_t reported_ = 0;
};

/// Prints what the watch link does: the watch coming and going, and each command it sends.
class WatchPrinter {
 public:
  WatchPrinter(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
  void peerChanged(bool connected) {
    out_ << (connected ? "watch peer connected" : "watch peer left") << std::endl;
  }
  void warning(const std::string& text) { err_ << "korvane: watch link: " << text << "\n"; }
  void command(const WatchCommunicatonMessage& command, bool carriedOut, RouteManagerState state) {
    out_ << "watch command " << command.name() << (carriedOut ? " carried out" : " ignored")
         << " (state " << rawValue(state) << ")" << std::endl;
  }

 private:
  std::ostream& out_;
  std::ostream& err_;
};

PacedTurn pacedTurn(double speed, double room) {
  const double most = std::isfinite(room) ? room : kOpenEndStep;
  const double app = std::min(kRealTick * speed, most);
  return {app, std::max(app, 0.0) / speed};
}

HostSession::HostSession(const HostOptions& options, std::ostream& out, std::ostream& err)
    : options_(options), out_(out), err_(err) {
  // The session's thread runs the main loop, so it is the main thread from here on.
  platform::RunLoop::main();
  // One list of steps: the older flags first, as the user would act on them, then --step.
  std::vector<HostStep> steps;
  if (options.consent) steps.push_back({0, "consent", ""});
  for (const auto& answer : options.answers) steps.push_back({0, "answer", answer});
  for (const auto& request : options.requests) {
    static constexpr std::string_view kKinds[] = {"open-url", "quick-action", "user-activity",
                                                  "app-intent"};
    steps.push_back({request.at.value_or(0),
                     std::string(kKinds[static_cast<std::size_t>(request.kind)]), request.value});
  }
  steps.insert(steps.end(), options.steps.begin(), options.steps.end());
  std::size_t number = 0;
  for (const auto& step : steps) {
    const StepKind* kind = findStepKind(step.kind);
    if (!kind) platform::fatalError("the host made an unknown step " + step.kind);
    lanes_[kind->lane].push_back({step, kind, ++number});
  }
  // Within a lane, by time; steps of the same time keep their order.
  for (auto& [lane, queue] : lanes_) {
    std::stable_sort(queue.begin(), queue.end(), [](const PendingStep& a, const PendingStep& b) {
      return a.step.at < b.step.at;
    });
    for (const auto& pending : queue) latestStep_ = std::max(latestStep_, pending.step.at);
  }
  timedWork_ = !options.requests.empty() || !options.steps.empty();
}

HostSession::~HostSession() = default;

void HostSession::enter(Stage from, Stage to) {
  platform::assertMainThread();
  if (stage_ != from) platform::fatalError("HostSession: a run step out of order");
  stage_ = to;
}

bool HostSession::prepare() {
  enter(Stage::created, Stage::prepared);
  if (options_.locale) platform::Locale::setCurrentOverride(*options_.locale);
  if (options_.timeZone) platform::TimeZone::setCurrentOverride(*options_.timeZone);
  // For the whole process, as the system's version is.
  if (options_.systemVersion)
    ::setenv("KORVANE_SYSTEM_VERSION", options_.systemVersion->c_str(), 1);
  return prepareFolders() && prepareLocationSource() && prepareWatch() && runBeforeLaunchSteps();
}

bool HostSession::prepareWatch() {
  if (!options_.watch) return true;
  // The link's hooks run on its thread: they hand each line to the main loop, where a printer
  // that only the session owns prints it (or nothing, once the run is over).
  watchPrinter_ = std::make_shared<WatchPrinter>(out_, err_);
  std::weak_ptr<WatchPrinter> printer = watchPrinter_;
  platform::watch::SocketWatchSession::Hooks hooks;
  hooks.peerChanged = [printer](bool connected) {
    platform::RunLoop::main().post([printer, connected] {
      if (auto shown = printer.lock()) shown->peerChanged(connected);
    });
  };
  hooks.warning = [printer](std::string_view text) {
    platform::RunLoop::main().post([printer, text = std::string(text)] {
      if (auto shown = printer.lock()) shown->warning(text);
    });
  };
  auto started = platform::watch::SocketWatchSession::start(
      options_.watchSocket.value_or(platform::watch::SocketWatchSession::defaultSocketPath()),
      std::move(hooks));
  if (!started) {
    err_ << "korvane: cannot open the watch socket: " << started.error() << "\n";
    status_ = kListenFailed;
    return false;
  }
  watchLink_ = std::move(started).value();
  out_ << "watch socket " << watchLink_->socketPath().string() << std::endl;
  return true;
}

bool HostSession::prepareFolders() {
  std::error_code error;
  // Absolute from the start: paths made from it go into URLs and to other programs, which
  // neither know nor share this program's current folder.
  const auto named = options_.dataDir
                         ? std::optional(std::filesystem::absolute(*options_.dataDir, error))
                         : std::nullopt;
  if (error) {
    err_ << "korvane: cannot use the data folder " << *options_.dataDir << ": " << error.message()
         << "\n";
    status_ = kUnreadableFile;
    return false;
  }
  sandbox_ = named ? platform::Sandbox(*named) : platform::Sandbox::fromEnvironment();
  const platform::Sandbox& sandbox = *sandbox_;
  std::filesystem::create_directories(sandbox.documents(), error);
  std::filesystem::create_directories(sandbox.preferences(), error);
  if (error) {
    err_ << "korvane: cannot use the data folder " << sandbox.dataDirectory() << ": "
         << error.message() << "\n";
    status_ = kUnreadableFile;
    return false;
  }
  // Before the store or the settings are touched: a second app on the folder would write into
  // the same trip.
  auto lock = platform::DataFolderLock::acquire(sandbox.dataDirectory());
  if (!lock) {
    err_ << "korvane: " << lock.error().message
         << (lock.error().inUse ? "; one app per data folder: end it first, or use another "
                                  "with --data-dir"
                                : "")
         << "\n";
    status_ = lock.error().inUse ? kDataFolderInUse : kUnreadableFile;
    return false;
  }
  dataFolderLock_ = std::move(lock).value();
  // Made now or never: a data folder renamed or removed mid-run is not brought back by a writer.
  creationAnchor_.emplace(sandbox.dataDirectory());
  if (options_.screenshots) {
    std::filesystem::create_directories(*options_.screenshots, error);
    if (error) {
      err_ << "korvane: cannot write screenshots to " << *options_.screenshots << ": "
           << error.message() << "\n";
      status_ = kUnreadableFile;
      return false;
    }
  }
  standardDefaults_ = platform::UserDefaults::standard(sandbox);
  return true;
}

bool HostSession::prepareLocationSource() {
  // App time: a virtual clock that starts at the wall-clock time and moves only as the host
  // drives it, N times real time or from one due event to the next. A run at --speed N outruns
  // the wall clock, so after a restart the clock starts no earlier than the newest point of the
  // trip it will resume: the trip's time never goes back.
  platform::Date start = platform::SystemClock().now();
  if (const auto resumed = lastInterruptedPointTime(sandbox_->documents())) {
    start = std::max(start, *resumed);
  }
  clock_ = std::make_shared<platform::VirtualClock>(start);
  auto& loop = platform::RunLoop::main();
  loop.useClock(clock_);
  launchTime_ = clock_->now();
  if (options_.mailOutbox) {
    mailOutbox_ = platform::MailOutbox::install(
        {*options_.mailOutbox, options_.mailFrom.value_or(platform::MailOutbox::defaultFrom),
         clock_});
  }

  platform::ReplayOptions replayOptions;
  authorization_ = options_.denyLocation ? platform::AuthorizationStatus::denied
                                         : platform::AuthorizationStatus::authorizedAlways;
  replayOptions.authorizationAnswer = authorization_;
  platform::ReplayFileContents replay;
  try {
    if (options_.replay) replay = platform::readReplayFile(*options_.replay);
  } catch (const std::exception& e) {
    err_ << "korvane: cannot replay " << e.what() << "\n";  // the message names the file
    status_ = kUnreadableFile;
    return false;
  }
  if (!replay.leftOut.empty()) {
    err_ << "korvane: " << options_.replay->string() << ": left out " << replay.leftOut << "\n";
  }
  if (options_.replayFrom > 0 && !replay.locations.empty()) {
    const platform::Date first = replay.locations.front().timestamp;
    std::erase_if(replay.locations, [&](const platform::Location& fix) {
      return fix.timestamp.timeIntervalSince(first) < options_.replayFrom;
    });
    if (replay.locations.empty()) {
      err_ << "korvane: " << options_.replay->string() << ": no fix at or after --replay-from "
           << options_.replayFrom << " s\n";
      status_ = kUnreadableFile;
      return false;
    }
  }
  source_ =
      platform::ReplayLocationSource::create(std::move(replay.locations), loop, replayOptions);
  return true;
}

bool HostSession::runBeforeLaunchSteps() {
  // The flags that name the maps' sources are stored as the app's defaults before any step; they
  // stay in the data folder for later runs.
  const std::pair<const std::optional<std::string>&, std::string_view> sources[] = {
      {options_.mapTiles, platform::kMapTilesSourceKey},
      {options_.geocoder, platform::kGeocoderURLKey},
  };
  for (const auto& [value, key] : sources) {
    if (value && !standardDefaults_->set(*value, std::string(key))) {
      err_ << "korvane: could not store the default " << key << "\n";
      status_ = kUnreadableFile;
      return false;
    }
  }
  for (const auto& pending : lanes_[StepLane::beforeLaunch]) {
    const StepOutcome outcome = pending.kind->run(*this, pending.step.argument);
    if (outcome.kind != StepOutcome::Kind::done) {
      err_ << "korvane: step " << pending.number << " (" << describeStep(pending.step)
           << "): " << outcome.message << "\n";
      status_ = kStepFailed;
      return false;
    }
  }
  lanes_.erase(StepLane::beforeLaunch);
  standardDefaults_.reset();  // the app opens its own
  return true;
}

void HostSession::launch() {
  enter(Stage::prepared, Stage::launched);
  const auto profile = platform::DeviceProfile::named(options_.device);
  application_ = platform::Application::create(*profile);
  if (options_.shareFolder) {
    application_->setShareDestination(
        std::make_shared<platform::ShareDestination>(*options_.shareFolder));
  }
  if (options_.darkAppearance) {
    application_->setUserInterfaceStyle(platform::UserInterfaceStyle::dark);
  }

  auto environment = std::make_shared<ShellEnvironment>(*sandbox_);
  environment->analytics = std::make_shared<platform::AnalyticsService>(
      platform::AnalyticsService::defaultFile(*sandbox_), clock_);
  environment->locationManager = platform::LocationManager::create(source_, {authorization_, true});
  environment->bundleShortVersion = platform::BundleInfo::main().shortVersion();
  environment->logToConsole = options_.verbose;
  if (options_.verbose) {
    // The center writes on the suite's queue, so a reload lands after its payload.
    environment->widgetWrites = platform::CoalescingWriteQueue::background("widget writes");
    environment->widgetCenter = std::make_shared<AnnouncedWidgetCenter>(
        std::make_shared<platform::widgets::WidgetCenter>(
            sandbox_->groupContainer(std::string(kAppGroupIdentifier)), clock_,
            environment->widgetWrites),
        out_);
  }
  environment->activityDonations = std::make_shared<AnnouncedActivityDonations>(
      std::make_shared<platform::ActivityDonations>(platform::ActivityDonations::fileIn(*sandbox_),
                                                    clock_),
      out_);
  environment->registerForAdNetworkAttribution = [this] { ++adRegistrations_; };
  environment->watchSession = watchLink_;
  cloud_ = connectCloud(*environment, application_, options_.cloudDatabase, out_);
  AppDelegate::registerWith(environment);

  // Only a launch by the quick action answers false; nothing to report.
  application_->launch(AppDelegate::kName);
  delegate_ = std::dynamic_pointer_cast<AppDelegate>(application_->delegate());
  if (watchPrinter_) {
    registeredAs<WatchSession>(InjectedValues::watchSession)
        ->setCommandObserver(
            [printer = std::weak_ptr<WatchPrinter>(watchPrinter_)](
                const WatchCommunicatonMessage& command, bool carriedOut, RouteManagerState state) {
              if (auto shown = printer.lock()) shown->command(command, carriedOut, state);
            });
  }
  std::weak_ptr<StoreEpisodes> episodes = storeEpisodes_;
  auto& storeNotifications = InjectedValues::databaseProvider.get()->notifications();
  storeFailedObserver_ = storeNotifications.addObserver(
      DatabaseProvider::kWriteFailedNotification, [episodes](const platform::Notification& n) {
        auto shared = episodes.lock();
        const auto* error = std::any_cast<platform::StoreError>(&n.userInfo);
        if (!shared || !error) return;
        std::lock_guard lock(shared->mutex);
        if (!shared->inEpisode) shared->unprinted.push_back(error->description);
        shared->inEpisode = true;
      });
  storeRecoveredObserver_ = storeNotifications.addObserver(
      DatabaseProvider::kWritesRecoveredNotification, [episodes](const platform::Notification&) {
        auto shared = episodes.lock();
        if (!shared) return;
        std::lock_guard lock(shared->mutex);
        shared->inEpisode = false;
      });
  const auto recorder = InjectedValues::routeRecorder.get();
  printer_ = std::make_shared<StatePrinter>(out_, recorder);
  printerSubscription_ = recorder->addObserver(printer_);
  out_ << "launched " << options_.device << (adRegistrations_ ? " first-launch" : "") << std::endl;
  printer_->didChangeState();  // the state launch left (a recovered recording, say)

  // The launch screen, before the launch flow goes on at the next turn of the loop; then what is
  // due right after launch (requests without --at).
  lastScreen_ = visibleScreen();
  screenshot("launch");
  runDueSteps(0);
}

void HostSession::listen() {
  enter(Stage::launched, Stage::listening);
  if (!options_.listen) return;
  // Requests from the extensions: the server's worker posts them to the main loop, so they are
  // delivered as the loop drains, between the host's own turns, like the command line's.
  // App intents are answered with their dialog once performed, user activities with whether
  // the app continued them.
  auto started = platform::LocalRequestServer::start(
      platform::defaultLocalRequestSocketPath(),
      [this](const platform::LocalRequest& request) {
        deliver({OutsideRequest::Kind::openURL, request.value, std::nullopt});
      },
      platform::RunLoop::main(), std::make_shared<platform::SystemClock>(),
      [this](const std::string& name) { return performAppIntent(name); },
      [this](const std::string& type) -> std::optional<std::string> {
        if (deliver({OutsideRequest::Kind::userActivity, type, std::nullopt})) return std::nullopt;
        return "the app does not continue the activity \"" + type + "\"";
      });
  if (!started) {
    err_ << "korvane: cannot listen for requests: " << started.error() << "\n";
    status_ = kListenFailed;  // the app was launched: still leave it the orderly way
    return;
  }
  requestServer_ = std::move(started).value();
  out_ << "listening " << requestServer_->socketPath().string() << std::endl;
}

void HostSession::run() {
  enter(Stage::listening, Stage::ran);
  lastPlayed_ = source_->playedCount();
  installStopHandlers();
  while (status_ == kSuccess && !stopRequested) {
    platform::RunLoop::main().runUntilIdle();
    const double elapsed = clock_->now().timeIntervalSince(launchTime_);
    turn(elapsed);
    if (status_ != kSuccess) break;
    if (replayCannotStart(elapsed)) break;
    const double end = runEnd(elapsed);
    if (elapsed >= end) break;
    advance(elapsed, end);
  }
}

bool HostSession::replayCannotStart(double elapsed) {
  // With --run-for the run ends anyway; otherwise it would wait for the replay for ever.
  if (options_.runFor || !options_.replay || source_->hasStarted()) return false;
  // Steps still to come; a due one that waits (an answer no alert asked for) counts no more.
  const bool stepsLeft = std::isfinite(nextStepTime(elapsed));
  if (stepsLeft || elapsed < std::max(latestStep_, lastActivity_) + kReplayStartWait) return false;
  std::string why;
  if (authorization_ == platform::AuthorizationStatus::denied) {
    why = "location use was refused (--deny-location)";
  } else if (const auto alert = shownAlert()) {
    why = "an alert waits for an answer: " + describeAlert(*alert);
  } else {
    why = "the app never asked for locations (did the user consent? see --consent); on screen: " +
          visibleScreen();
  }
  err_ << "korvane: the replay of " << options_.replay->string() << " did not start within "
       << kReplayStartWait << " s of app time: " << why << "\n";
  status_ = kReplayNotStarted;
  return true;
}

void HostSession::turn(double elapsed) {
  // At --speed max app time outruns the work the app started: a step (and the screenshot of the
  // screen it finds) waits for that work's answers, so what it sees never depends on the load.
  if (!options_.speed && hasDueStep(elapsed)) settleAppWork();
  reportStoreFailures();
  reportShownAlert();
  // Named only for the screenshots: a replay at full speed turns once per fix.
  if (options_.screenshots) {
    std::string screen = visibleScreen();
    if (screen != lastScreen_) {
      lastScreen_ = std::move(screen);
      screenshot(shownAlert() ? "AlertController" : screenWord(window()));
    }
  }
  runDueSteps(elapsed);
  const auto& opened = application().openedURLs();
  for (; reportedURLs_ < opened.size(); ++reportedURLs_) {
    out_ << "opened URL " << platform::terminalSafe(opened[reportedURLs_]) << std::endl;
  }
  if (source_->playedCount() != lastPlayed_) {
    lastPlayed_ = source_->playedCount();
    lastActivity_ = elapsed;
  }
}

void HostSession::runDueSteps(double elapsed) {
  for (StepLane lane : {StepLane::screen, StepLane::alert, StepLane::request}) {
    auto& queue = lanes_[lane];
    while (status_ == kSuccess && !queue.empty() && queue.front().step.at <= elapsed) {
      PendingStep& head = queue.front();
      StepOutcome outcome = head.kind->run(*this, head.step.argument);
      if (outcome.kind == StepOutcome::Kind::notYet && letStoreAnswer()) {
        outcome = head.kind->run(*this, head.step.argument);
      }
      if (outcome.kind == StepOutcome::Kind::failed) {
        err_ << "korvane: step " << head.number << " (" << describeStep(head.step)
             << "): " << outcome.message << "\n";
        status_ = lane == StepLane::alert ? kUnansweredAlert : kStepFailed;
        return;
      }
      if (outcome.kind == StepOutcome::Kind::notYet) {
        // It waits until a later step of its lane falls due (host_steps.hpp).
        const auto later = std::find_if(queue.begin(), queue.end(), [&](const PendingStep& p) {
          return p.step.at > head.step.at;
        });
        if (later == queue.end() || later->step.at > elapsed) {
          head.waitingFor = outcome.message;
          break;
        }
        err_ << "korvane: step " << head.number << " (" << describeStep(head.step)
             << ") did not run before step " << later->number << " fell due: " << outcome.message
             << "\n";
        status_ = kStepFailed;
        return;
      }
      queue.pop_front();
      stepRanSinceStoreAnswered_ = true;
      if (options_.speed) {
        platform::RunLoop::main().runUntilIdle();
      } else {
        settleAppWork();  // what this step started answers before the next step
      }
    }
  }
}

bool HostSession::letStoreAnswer() {
  // The store's answer takes no app time: what waits for it (the alert that a trip was saved
  // follows the store's commit) is there before the step looks again. Only a step's writes are
  // waited for: a recording's own do not hold up every turn of a step that waits.
  if (!std::exchange(stepRanSinceStoreAnswered_, false)) return false;
  if (!registeredAs<CoreDataProvider>(InjectedValues::databaseProvider)
           ->waitUntilWritesFinished()) {
    return false;
  }
  platform::RunLoop::main().runUntilIdle();
  return true;
}

double HostSession::runEnd(double elapsed) {
  if (options_.runFor) return *options_.runFor;
  if (!options_.replay && !timedWork_) return kIdleRunLength;
  const bool replayDone = !options_.replay || source_->isFinished();
  const bool allDue = std::all_of(lanes_.begin(), lanes_.end(), [&](const auto& entry) {
    return std::all_of(entry.second.begin(), entry.second.end(),
                       [&](const PendingStep& p) { return p.step.at <= elapsed; });
  });
  return replayDone && allDue ? std::max(lastActivity_, latestStep_) + kSettleAfterWork
                              : std::numeric_limits<double>::infinity();
}

void HostSession::advance(double elapsed, double end) {
  auto& loop = platform::RunLoop::main();
  if (options_.speed) {
    const PacedTurn turn = pacedTurn(*options_.speed, end - elapsed);
    std::this_thread::sleep_for(std::chrono::duration<double>(turn.realSeconds));
    loop.advance(turn.appSeconds);
    return;
  }
  // Straight to whatever must happen at its time (a replay fix, a delayed block, a step): the
  // repeating timers (the recorder's second, a screen's refresh) fire once on arrival, as after
  // a device slept, and count what they missed. So a gap of any length costs one turn.
  double target = std::min(end, nextStepTime(elapsed));
  if (const auto due = loop.nextPunctualDueDate()) {
    target = std::min(target, due->timeIntervalSince(launchTime_));
  }
  // Nothing is due at all while a replay waits for its start: time passes a second a turn
  // until it starts or replayCannotStart() gives up.
  if (!std::isfinite(target)) target = elapsed + kOpenEndStep;
  loop.jump(std::max(target - elapsed, 0.0));
}

bool HostSession::hasDueStep(double elapsed) const {
  return std::any_of(lanes_.begin(), lanes_.end(), [&](const auto& entry) {
    return !entry.second.empty() && entry.second.front().step.at <= elapsed;
  });
}

double HostSession::nextStepTime(double elapsed) const {
  double next = std::numeric_limits<double>::infinity();
  for (const auto& [lane, queue] : lanes_) {
    for (const auto& pending : queue) {
      if (pending.step.at > elapsed) next = std::min(next, pending.step.at);
    }
  }
  return next;
}

void HostSession::failUnrunSteps() {
  // A run the user stopped (SIGTERM, SIGINT) cut its steps short: they are named, not failed.
  const bool stopped = stopRequested != 0;
  for (StepLane lane : {StepLane::screen, StepLane::alert, StepLane::request}) {
    for (const auto& pending : lanes_[lane]) {
      err_ << "korvane: " << (stopped ? "note: " : "") << "step " << pending.number << " ("
           << describeStep(pending.step) << ") did not run: "
           << (stopped                      ? "the run was stopped"
               : pending.waitingFor.empty() ? "the run ended before its time"
                                            : pending.waitingFor)
           << "\n";
      if (!stopped) status_ = kStepFailed;
    }
  }
}

void HostSession::finish() {
  if (stage_ == Stage::prepared) return;  // never launched: nothing to leave
  enter(Stage::ran, Stage::finished);
  auto& loop = platform::RunLoop::main();
  // No request after this point; those already answered "ok" are delivered before leaving.
  requestServer_.reset();
  settleAppWork();  // the last screenshot shows what the app's last work made
  reportShownAlert();
  screenshot("final");
  if (status_ == kSuccess) failUnrunSteps();

  // Leaving: tell the app, then drain the store's write queue and whatever it posts back.
  const auto& services = delegate_->services();
  const auto provider = registeredAs<CoreDataProvider>(InjectedValues::databaseProvider);
  const auto drainWrites = [&provider] { provider->waitUntilWritesFinished(); };
  // A mirror pass asked for before leaving (a push just answered, a trip just saved, or one the
  // loop's last tasks ask for) ends and is merged while the app still runs, so the trip list and
  // previews leave matching the store. The store's writes land first: each commit asks the
  // mirror for the pass that sends it, so a trip saved at the very end is sent now.
  // A run stopped by SIGTERM or SIGINT leaves at once: the mirror stops where it is, keeping
  // what arrived, and what it had not sent goes with the next start.
  if (stopRequested) cloud_.end();
  for (int round = 0; round < 2; ++round) {
    drainWrites();
    cloud_.settle();
    loop.runUntilIdle();
  }
  application_->terminate();
  settleAppWork();
  // What the last writes asked the mirror to send goes before the mirror ends; what its pass
  // takes in is written, merged and drawn in turn.
  cloud_.settle();
  settleAppWork();
  provider->close();  // drops what cannot run
  cloud_.end();       // what the mirror had not sent goes with the next start
  loop.runUntilIdle();
  // The widgets' files that the last turns changed land before the host reports and leaves.
  if (services.widgetWrites) services.widgetWrites->drain();
  out_ << "saved " << InjectedValues::routesService.get()->routes().size() << " state "
       << static_cast<int>(InjectedValues::routeRecorder.get()->state()) << std::endl;
  reportPreviews();
  reportStoreOutcome();
  registeredAs<AppLogWriter>(InjectedValues::logger)->flush();
}

void HostSession::settleAppWork() {
  auto& loop = platform::RunLoop::main();
  const auto provider = registeredAs<CoreDataProvider>(InjectedValues::databaseProvider);
  const auto& mapImages = delegate_->services().mapImages;
  // The loop, the store's writes and the map pictures give each other work: a trip's picture is
  // drawn off the main thread and its files are written when the answer runs on the loop, and a
  // page the mirror took in is merged on the loop, which draws the arrived trip's picture. They
  // run in turn until a turn of the loop finds nothing to do (bounded: a loop that keeps posting
  // must not keep the host from going on).
  loop.runUntilIdle();
  for (int round = 0; round < kSettleRounds; ++round) {
    provider->waitUntilWritesFinished();
    if (mapImages) mapImages->waitUntilJobsAnswered();
    if (!loop.runUntilIdle()) return;
  }
}

void HostSession::reportPreviews() {
  const auto& previews = delegate_->services().previews;
  if (!previews) return;
  const RoutePreviewsHelper::Folders& folders = previews->previewFolders();
  for (const auto& folder : {folders.privateFolder, folders.sharedFolder}) {
    auto files = platform::files::list(folder);
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
      if (file.extension() == ".png") out_ << "preview " << file.string() << "\n";
    }
  }
  out_.flush();
}

void HostSession::reportStoreFailures() {
  std::vector<std::string> reasons;
  {
    std::lock_guard lock(storeEpisodes_->mutex);
    reasons.swap(storeEpisodes_->unprinted);
  }
  for (const auto& reason : reasons) err_ << "korvane: store write failed: " << reason << "\n";
}

void HostSession::reportStoreOutcome() {
  reportStoreFailures();
  const auto& provider = *registeredAs<CoreDataProvider>(InjectedValues::databaseProvider);
  if (const auto error = provider.loadError()) {
    err_ << "korvane: store failed to load: " << error->description << "\n";
    if (status_ == kSuccess) status_ = kStoreFailedToLoad;
  } else if (const auto& recorder = *registeredAs<RouteRecorder>(InjectedValues::routeRecorder);
             provider.hasLostWrites() || recorder.hasWritesWaiting()) {
    // Whatever was stored after it: a write no one wrote again is lost.
    std::vector<std::string> lost;
    if (const auto damage = provider.lastDamage()) {
      // A file SQLite found damaged is moved into its rescue; one another program changed is not.
      const auto rescued = RescuedTrips::of(*damage);
      lost.emplace_back(rescued && rescued->damagedStoreFile
                            ? "SQLite found the store file damaged"
                            : "the store file changed under the app");
    }
    if (const auto writes = provider.lostWriteCount()) {
      lost.push_back(std::to_string(writes) + " writes were not stored");
    }
    if (recorder.hasWritesWaiting()) lost.emplace_back("recorded points are not all stored");
    const auto last = provider.lastWriteError();
    err_ << "korvane: store write failed: ";
    for (const auto& part : lost) err_ << part << "; ";
    err_ << "the last failure: " << (last ? last->description : "unknown") << "\n";
    if (status_ == kSuccess) status_ = kStoreWriteLost;
  }
}

platform::Application& HostSession::application() {
  return *application_;
}

platform::Window& HostSession::window() {
  return *delegate_->window();
}

platform::UserDefaults& HostSession::standardDefaults() {
  if (!standardDefaults_) platform::fatalError("HostSession: user defaults after launch");
  return *standardDefaults_;
}

std::shared_ptr<platform::AlertController> HostSession::shownAlert() const {
  // The top of the root's presentation chain, where every presentation lands (a child's request
  // goes to its root-most ancestor).
  return std::dynamic_pointer_cast<platform::AlertController>(
      topMostPresented(delegate_->window()->rootViewController()));
}

void HostSession::reportShownAlert() {
  const auto alert = shownAlert();
  if (!alert || alert == reportedAlert_.lock()) return;
  reportedAlert_ = alert;
  out_ << "alert " << platform::terminalSafe(describeAlert(*alert)) << std::endl;
}

std::string HostSession::describeAlert(const platform::AlertController& alert) {
  std::string text = "\"" + alert.alertTitle().value_or("") + "\" (" +
                     alert.message().value_or("") + ") with actions";
  for (const auto& title : alert.actionTitles()) text += " \"" + title + "\"";
  return text;
}

void HostSession::screenshot(const std::string& name) {
  if (!options_.screenshots) return;
  window().layoutIfNeeded();
  std::ostringstream file;
  file << std::setw(3) << std::setfill('0') << screenshotIndex_++ << "-" << name << ".png";
  const auto path = *options_.screenshots / file.str();
  if (platform::Renderer::writePNG(window(), path)) {
    out_ << "screenshot " << path.string() << std::endl;
  } else {
    err_ << "korvane: could not write " << path << "\n";
  }
}

bool HostSession::deliver(const OutsideRequest& request) {
  platform::assertMainThread();
  switch (request.kind) {
    // Delivered first, printed after: the app's own lines (a state change) come in between.
    case OutsideRequest::Kind::openURL: {
      const bool accepted = application_->deliverOpenURL(request.value);
      out_ << "open-url " << platform::terminalSafe(request.value) << " "
           << (accepted ? "accepted" : "refused") << std::endl;
      return accepted;
    }
    case OutsideRequest::Kind::userActivity: {
      const bool accepted = application_->deliverUserActivity(request.value);
      out_ << "user-activity " << platform::terminalSafe(request.value) << " "
           << (accepted ? "accepted" : "refused") << std::endl;
      return accepted;
    }
    case OutsideRequest::Kind::quickAction: {
      const auto handled = application_->deliverShortcutItem({request.value, request.value});
      out_ << "quick-action " << platform::terminalSafe(request.value) << " "
           << (handled.value_or(false) ? "handled" : "held or refused") << std::endl;
      return handled.value_or(false);
    }
    case OutsideRequest::Kind::appIntent:
      return performAppIntent(request.value).ok();
  }
  return false;
}

platform::Result<platform::LocalRequestDialog, std::string> HostSession::performAppIntent(
    const std::string& name) {
  const auto result = delegate_->appIntents().perform(name);
  if (!result) {
    out_ << "app-intent " << platform::terminalSafe(name) << " refused: " << result.error()
         << std::endl;
    return platform::Failure{result.error()};
  }
  out_ << "app-intent " << platform::terminalSafe(name) << " dialog \"" << result.value().dialog
       << "\"" << std::endl;
  return platform::LocalRequestDialog{result.value().dialog};
}

/// The chain of controllers the user sees: the window's root, what it shows (a tab, a page) and
/// what is presented above, by type; and the alert on screen, if any.
std::string HostSession::visibleScreen() const {
  std::string signature;
  auto controller = delegate_->window()->rootViewController();
  auto describe = [](const std::shared_ptr<platform::ViewController>& c) {
    std::string name = className(*c);
    for (const auto& child : c->children()) {
      if (child->isViewLoaded() && child->viewIfLoaded()->window()) {
        name += "[" + className(*child) + "]";
      }
    }
    return name;
  };
  while (controller) {
    if (!signature.empty()) signature += " > ";
    signature += describe(controller);
    controller = controller->presentedViewController();
  }
  if (const auto alert = shownAlert()) signature += " " + describeAlert(*alert);
  return signature;
}

}  // namespace korvane::host
