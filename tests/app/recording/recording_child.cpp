// recording_child: the app's recording stack in a process of its own, for the crash-recovery
// kill test. It wires what the app wires -- the trip store in a data folder, the saved-routes
// service, the location manager fed by a GPX replay, the location service (tracker pipeline) and
// the route recorder -- and reports on stdout, one line per event, what a test needs to know
// about its writes.
//
//   recording_child record <data-dir> <track.gpx> <speed-up> [--pause-after N | --save-after N]
//       [--no-hard-links]
//     Starts a recording and replays the track in real time at <speed-up> times its pace until
//     the process is killed. With --pause-after N the recording is paused right after point N;
//     with --save-after N it is ended there and the trip saved, as the user's Save does.
//       started <routeID>
//       added <index> <timestamp> <kind byte>   a point entered the route (main thread)
//       committed <index>                       every write up to that point has committed
//       paused / pause committed                the pause and its last-point rewrite
//       saved / save committed                  the save, and every write of it (the crash
//                                               copy's removal too): the app says "saved"
//       ignored <timestamp>                     a point heard while paused stayed out
//       finished                                the track has been played out
//   recording_child recover <data-dir> [--save] [--no-hard-links]
//     Loads the store, recovers the interrupted recording and prints it with the saved trips the
//     app lists; with --save it then ends the trip keeping it. The write queue is drained before
//     the process exits.
//       saved <number of saved trips>
//       state <raw state>
//       route <routeID>
//       point <timestamp> <kind byte> <latitude> <longitude> <altitude> <speed> <h. acc.> <v. acc.>
//       stats <the twelve statistics in declaration order>
//       times <all time> <stopped time> <suspended time>
//       done
//
// --no-hard-links runs it as on a file system without hard links (FAT, exFAT).
//
// "committed" lines are exact: after the recorder queued a point's writes, a marker write is
// queued that depends on every write queued since the previous marker, so it runs (and prints)
// only once all of them ran and their contexts were saved. Numbers are printed with 17
// significant digits so that they read back bit for bit.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "app/services/location_service.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "platform/foundation/notification_center.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/foundation/sandbox.hpp"
#include "platform/foundation/user_defaults.hpp"
#include "platform/location/gpx_replay_source.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/testing/scripted_location_source.hpp"
#include "tests/app/storage/forwarding_database_provider.hpp"
#include "tests/support/no_hard_links.hpp"
#include "tracking/formatter.hpp"

namespace {

using namespace korvane;

std::mutex outputMutex;  // guards stdout: lines come from the main thread and the write queue

void emit(const std::string& line) {
  std::lock_guard lock(outputMutex);
  std::string text = line + "\n";
  const char* data = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, data, left);
    if (written <= 0) std::_Exit(4);  // the test went away
    data += written;
    left -= static_cast<std::size_t>(written);
  }
}

std::string number(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

/// Errors and warnings to stderr, for the test's log; lines with and without a call site.
class StderrLog final : public trellium::ILogWriter {
 public:
  bool isDebugLogsEnabled() const override { return false; }
  void write(LogPriority priority, std::string_view message, std::string_view,
             std::string_view function, std::uint32_t) override {
    if (priority >= LogPriority::warning) {
      std::cerr << "recording_child: " << function << ": " << message << '\n';
    }
  }
  void write(LogPriority priority, std::string_view message) override {
    write(priority, message, {}, {}, 0);
  }
};

/// The provider as the storages see it, keeping every write queued since the last take().
class WriteTap final : public testing_support::ForwardingDatabaseProvider {
 public:
  using ForwardingDatabaseProvider::ForwardingDatabaseProvider;

  std::shared_ptr<platform::Operation> enqueue(
      platform::QueuePriority priority, WriteBlock block,
      std::vector<std::shared_ptr<platform::Operation>> dependencies,
      WriteCompletion completion) override {
    auto operation = inner()->enqueue(priority, std::move(block), std::move(dependencies),
                                      std::move(completion));
    std::lock_guard lock(mutex_);  // guards pending_
    pending_.push_back(operation);
    return operation;
  }

  /// Queues a write that prints `line` once every write queued since the last marker has run.
  void printWhenCommitted(std::string line) {
    std::vector<std::shared_ptr<platform::Operation>> dependencies;
    {
      std::lock_guard lock(mutex_);  // guards pending_
      dependencies.swap(pending_);
    }
    inner()->enqueue(
        platform::QueuePriority::normal,
        [line = std::move(line)](platform::ManagedObjectContext&) { emit(line); },
        std::move(dependencies));
  }

 private:
  std::mutex mutex_;
  std::vector<std::shared_ptr<platform::Operation>> pending_;
};

/// No maps in this process: every preview fails, as a snapshot without tiles would.
class NoMapRenderer final : public IRoutePreviewRenderer {
 public:
  void render(const trellium::RoutePtr&, platform::Size, Completion completion) override {
    platform::RunLoop::main().post([completion = std::move(completion)] {
      completion(RoutePreviewError{"no maps in the recording test"});
    });
  }
};

class NoAnalytics final : public ISavedRoutesAnalytics {
 public:
  void logRouteDeleted(const trellium::Route&) override {}
  void setStatistics(const trellium::RoutesStatistics&) override {}
};

/// Everything the recorder needs, wired as the service assembly does.
struct RecordingStack {
  RecordingStack(const std::filesystem::path& dataDirectory,
                 std::shared_ptr<platform::ILocationSource> source)
      : sandbox(dataDirectory) {
    auto defaults =
        std::make_shared<platform::UserDefaults>(sandbox.preferences() / "standard.json");
    auto model = TrackingDataModel::make(
        {std::make_shared<InterupetedSessionMigration>(
             log, defaults,
             [](const trellium::Route& r) { return trellium::defaultRouteTitle(r); }),
         std::make_shared<PointsCountMigration>()});
    provider = CoreDataProvider::create(log, sandbox.documents(), model, nullptr);
    tap = std::make_shared<WriteTap>(provider);
    auto deleted = std::make_shared<DeletedRouteRepository>(tap);
    auto savedPoints = std::make_shared<PointRepository>(tap, TrackingDataModel::kRoutePoint);
    auto savedStorage = std::make_shared<CoreDataStorage>(
        tap, std::make_shared<RouteRepository>(tap, TrackingDataModel::kRouteInfo), savedPoints,
        deleted, log);
    interruptedStorage = std::make_shared<CoreDataStorage>(
        tap, std::make_shared<RouteRepository>(tap, TrackingDataModel::kRouteInfoInterrupted),
        std::make_shared<PointRepository>(tap, TrackingDataModel::kRoutePointInterrupted), deleted,
        log);
    auto previews = std::make_shared<RoutePreviewsHelper>(
        log, std::make_shared<NoMapRenderer>(),
        RoutePreviewsHelper::folders(sandbox, "group.org.korvane.recording"),
        platform::Size{358, 120}, 3);
    routesService =
        SavedRoutesService::create(savedStorage, tap, previews, std::make_shared<NoAnalytics>(),
                                   log, platform::RunLoop::main());
    manager = platform::LocationManager::create(
        std::move(source), {platform::AuthorizationStatus::authorizedAlways, true});
    locationService =
        LocationService::create(log, log, manager, notifications, platform::RunLoop::main());
    recorder = RouteRecorder::create(routesService, interruptedStorage, locationService, log,
                                     notifications, platform::RunLoop::main());
  }

  /// A launch that needs no migration: the stores load on this thread.
  bool load() {
    provider->performContainerLoading(ContatinerLoadingConfig{});
    return provider->isLoaded();
  }

  /// What the host does before the process exits: tell the app, then drain the write queue.
  void terminate() {
    notifications.post(platform::ApplicationNotifications::willTerminate);
    platform::RunLoop::main().runUntilIdle();
    provider->waitUntilWritesFinished();
    platform::RunLoop::main().runUntilIdle();
    provider->waitUntilWritesFinished();
  }

  std::shared_ptr<StderrLog> log = std::make_shared<StderrLog>();
  platform::Sandbox sandbox;
  platform::NotificationCenter notifications;
  std::shared_ptr<CoreDataProvider> provider;
  std::shared_ptr<WriteTap> tap;
  std::shared_ptr<CoreDataStorage> interruptedStorage;
  std::shared_ptr<SavedRoutesService> routesService;
  std::shared_ptr<platform::LocationManager> manager;
  std::shared_ptr<LocationService> locationService;
  std::shared_ptr<RouteRecorder> recorder;
};

/// Where a recording is paused or ended and saved, after which point.
struct RecordingEnd {
  std::optional<std::size_t> pauseAfter;
  std::optional<std::size_t> saveAfter;
};

int record(const std::filesystem::path& dataDirectory, const std::filesystem::path& track,
           double speedUp, RecordingEnd end) {
  platform::ReplayOptions options;
  options.speedUp = speedUp;
  options.timestamps = platform::ReplayOptions::Timestamps::recorded;
  auto source = platform::makeGpxReplaySource(track, platform::RunLoop::main(), options);
  RecordingStack stack(dataDirectory, source);
  if (!stack.load()) return 2;
  stack.routesService->updateRoutes();  // as the app lists them at launch: a new trip's
                                        // identifier is none of theirs

  auto recorder = stack.recorder;
  recorder->start();
  emit("started " + std::to_string(recorder->route()->routeID()));

  // Heard after the recorder (subscription order), so the recorder has handled each point.
  std::size_t reported = 0;
  bool finishedReported = false;
  const platform::Subscription listener = stack.locationService->locationObserver()->subscribe(
      [&](const trellium::LocationPointObservingValue& value) {
        if (!recorder->route()) return;  // saved: what follows is not recorded
        const auto& points = recorder->route()->locationPointsArray();
        if (reported == points.size() && recorder->state() == RouteManagerState::suspended &&
            !value.isDisabledLocationUpdates()) {
          emit("ignored " + number(value.locationPoint()->timestamp()));
        }
        while (reported < points.size()) {
          const auto& point = points[reported];
          emit("added " + std::to_string(reported) + " " + number(point->timestamp()) + " " +
               std::to_string(point->pointType().byteValue()));
          stack.tap->printWhenCommitted("committed " + std::to_string(reported));
          if (end.pauseAfter && reported == *end.pauseAfter) {
            recorder->pause();
            emit("paused");
            stack.tap->printWhenCommitted("pause committed");
          }
          if (end.saveAfter && reported == *end.saveAfter) {
            // Told once the store took the trip, as the app's saved alert is, with the crash
            // copy's removal queued.
            recorder->stop(korvane::RemoveData::no, [&stack](bool stored) {
              emit(stored ? "saved" : "not saved");
              stack.tap->printWhenCommitted("save committed");
            });
            break;  // the route is gone with the save
          }
          ++reported;
        }
        if (source->isFinished() && !finishedReported) {
          finishedReported = true;
          emit("finished");
        }
      });
  stack.locationService->vozudor().start();
  platform::RunLoop::main().run();  // until the test kills the process
  return 0;
}

int recover(const std::filesystem::path& dataDirectory, bool save) {
  RecordingStack stack(dataDirectory,
                       platform::ScriptedLocationSource::create(platform::RunLoop::main()));
  if (!stack.load()) return 2;
  auto recorder = stack.recorder;
  recorder->recover();
  stack.routesService->updateRoutes();  // the trip log's list, as the app lists it at launch
  emit("saved " + std::to_string(stack.routesService->routes().size()));
  emit("state " + std::to_string(rawValue(recorder->state())));
  if (const auto& route = recorder->route()) {
    emit("route " + std::to_string(route->routeID()));
    for (const auto& p : route->locationPointsArray()) {
      emit("point " + number(p->timestamp()) + " " + std::to_string(p->pointType().byteValue()) +
           " " + number(p->coordinate().latitude) + " " + number(p->coordinate().longitude) + " " +
           number(p->altitude()) + " " + number(p->speed()) + " " +
           number(p->horizontalAccuracy()) + " " + number(p->verticalAccuracy()));
    }
    const auto& s = route->additionalInfo();
    std::string stats = "stats";
    for (double v :
         {s.distance, s.minX, s.maxX, s.minY, s.maxY, s.minSpeed, s.maxSpeed, s.averageSpeedMoving,
          s.minElevation, s.maxElevation, s.totalAscent, s.totalDescent}) {
      stats += " " + number(v);
    }
    emit(stats);
    const auto& t = *route->timeInfo();
    emit("times " + number(t.allTime) + " " + number(t.stoppedTime) + " " +
         number(t.suspendedTime));
  }
  if (save) recorder->stop(korvane::RemoveData::no);
  stack.terminate();
  emit("done");
  return 0;
}

int usage() {
  std::cerr << "usage: recording_child record <data-dir> <track.gpx> <speed-up>\n"
               "         [--pause-after N | --save-after N] [--no-hard-links]\n"
               "       recording_child recover <data-dir> [--save] [--no-hard-links]\n";
  return 64;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::optional<korvane::testing_support::NoHardLinks> noHardLinks;
  if (const auto flag = std::find(args.begin(), args.end(), "--no-hard-links");
      flag != args.end()) {
    noHardLinks.emplace();
    args.erase(flag);
  }
  if (args.size() >= 4 && args[0] == "record") {
    RecordingEnd end;
    if (args.size() == 6 && args[4] == "--pause-after")
      end.pauseAfter = std::stoul(args[5]);
    else if (args.size() == 6 && args[4] == "--save-after")
      end.saveAfter = std::stoul(args[5]);
    else if (args.size() != 4)
      return usage();
    return record(args[1], args[2], std::stod(args[3]), end);
  }
  if (args.size() >= 2 && args[0] == "recover") {
    if (args.size() > 3 || (args.size() == 3 && args[2] != "--save")) return usage();
    return recover(args[1], args.size() == 3);
  }
  return usage();
}
