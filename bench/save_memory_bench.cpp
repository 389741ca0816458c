// What saving a trip costs in memory beside the recording's own, in one run:
//
//   SaveMemory/N   in a forked child each, the app's recorder records N fixes of the city drive
//                  (bench/city_drive.hpp) into the app's store as a recording writes them (the
//                  crash copy, a fix at a time), then the trip ends, paused: saved (the saved-
//                  routes service stores its points and header and draws its preview; the crash
//                  copy goes once the store took the trip) or deleted (the same recording without
//                  a save). The two alternate: a ten-hour drive (36,000 fixes), 100,000 and
//                  1,000,000 fixes.
//
//   HostSave/N     the host (`korvane --speed max`) replays an N-fix drive (bench/
//                  gpx_track_file.hpp) as the user sees it: idle (nothing recorded), recorded and
//                  saved in one run (pause, end, Save, the "saved" alert answered), and recorded,
//                  ended with the run, then saved after a relaunch that recovers the trip; beside
//                  the recorder alone in a child, as SaveMemory's saved run: 100,000 and 1,000,000
//                  fixes.
//
// HostSave's counters, medians of its passes: idle_MiB (peak anonymous memory of the idle run:
// the host, its screens and the replay's fixes), host_MiB (the recording run's peak until
// Save), host_recording_MiB (host_MiB over idle_MiB: what recording costs in the host),
// recorder_MiB (the child's anonymous memory once recorded over once begun: the recorder's
// own), x_recorder (host_recording_MiB over recorder_MiB), alert_s and relaunch_alert_s (wall
// time from the host's answer Save to its answer of the alert "Your trip was saved.", each
// stamped as the host prints it; the host answers once the work Save started has settled, the
// trip's save, its preview and the crash copy's removal, so this bounds the user's wait from
// above), store_s (the child's Save to the store's answer, preview drawn) and x_store,
// relaunch_x_store (the alerts' times over it).
//
// SaveMemory's counters, medians of the pairs: recording_MiB (peak anonymous memory of the deleted
// run: the recording's own), peak_over_MiB (the saved run's peak over it), kept_MiB (anonymous
// memory once every write and answer has run, saved over deleted), kept_heap_MiB (the same of the
// heap in use, mallinfo2) and save_s (from Save to the store's answer). The goal: peak_over_MiB
// and kept_MiB within a few MiB at every length. Anonymous memory is sampled every millisecond
// (bench/child_pass.hpp). The store goes to $KORVANE_BENCH_DIR when set (e.g. /dev/shm), else
// the system's temporary folder.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <filesystem>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "app/services/location_service.hpp"
#include "app/services/map_image_generator.hpp"
#include "app/services/map_preview_renderer.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "bench/child_pass.hpp"
#include "bench/city_drive.hpp"
#include "bench/gpx_track_file.hpp"
#include "bench/trip_store.hpp"
#include "bench/wall_clock.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/testing/scripted_location_source.hpp"

namespace {

namespace fs = std::filesystem;

/// How the recorded trip ends.
enum class Ending { saved, deleted };

/// What a child says of its run, in memory it shares with the parent.
struct ChildReport {
  double startMiB = 0;    // anonymous memory once the recording began
  double atSaveMiB = 0;   // anonymous memory once it was recorded, paused, before its end
  double endMiB = 0;      // anonymous memory once everything ran
  double endHeapMiB = 0;  // heap in use then
  double saveSeconds = 0;
  bool stored = false;
};

class NoAnalytics final : public korvane::ISavedRoutesAnalytics {
 public:
  void logRouteDeleted(const trellium::Route&) override {}
  void setStatistics(const trellium::RoutesStatistics&) override {}
};

double anonymousMiB() {
  return static_cast<double>(korvane::bench::anonymousKiB(::getpid())) / 1024.0;
}

double heapInUseMiB() {
  const struct mallinfo2 heap = ::mallinfo2();
  return static_cast<double>(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
}

/// The recording and its end, as the app wires them: the recorder writes the crash copy and hands
/// the trip to the saved-routes service, which draws its preview on this thread.
bool recordAndEnd(std::size_t fixes, Ending ending, ChildReport& report) {
  platform::testing::TaskEnvironment environment;
  platform::RunLoop& loop = environment.runLoop();
  korvane::bench::TripStore store;  // the crash copy's storage over the app's store
  const auto savedStorage = std::make_shared<korvane::CoreDataStorage>(
      store.provider, std::make_shared<korvane::RouteRepository>(store.provider, "RouteInfo"),
      std::make_shared<korvane::PointRepository>(store.provider, "RoutePoint"),
      std::make_shared<korvane::DeletedRouteRepository>(store.provider), nullptr);
  const korvane::MapImageGenerator::Queue here = [](std::function<void()> task) { task(); };
  const double scale = 3;
  const auto previews = std::make_shared<korvane::RoutePreviewsHelper>(
      nullptr,
      std::make_shared<korvane::MapPreviewRenderer>(std::make_shared<korvane::MapImageGenerator>(
          scale, nullptr, korvane::MapImageGenerator::Queues{here, here, here})),
      korvane::RoutePreviewsHelper::Folders{store.folder / "private", store.folder / "shared"},
      korvane::RoutePreviewsHelper::previewSize(true, {390, 844}), scale);
  const auto service = korvane::SavedRoutesService::create(
      savedStorage, store.provider, previews, std::make_shared<NoAnalytics>(), nullptr, loop, here);
  platform::NotificationCenter notifications;
  const auto locationService = korvane::LocationService::create(
      nullptr, nullptr,
      platform::LocationManager::create(platform::ScriptedLocationSource::create(loop)),
      notifications, loop);
  const auto recorder = korvane::RouteRecorder::create(service, store.storage, locationService,
                                                       nullptr, notifications, loop);
  service->reloadRoutes();
  recorder->start();
  report.startMiB = anonymousMiB();
  korvane::bench::CityDriveFixes drive;
  for (std::size_t i = 0; i < fixes; ++i) {
    auto fix = drive.next();
    // The recorder gives the kinds of pauses itself.
    if (fix->pointType().isPause()) fix->setPointType(trellium::PointType::moving());
    recorder->handle(fix);
    // A fix a second never lets the writes pile up: nor does the benchmark.
    if (i % 512 == 511) store.provider->waitUntilWritesFinished();
  }
  recorder->pause();
  const auto settle = [&] {
    store.provider->waitUntilWritesFinished();
    environment.runUntilIdle();
    store.provider->waitUntilWritesFinished();
  };
  settle();
  report.atSaveMiB = anonymousMiB();
  if (ending == Ending::deleted) {
    recorder->stop(korvane::RemoveData::yes);
    report.stored = true;
  } else {
    bool answered = false;
    report.saveSeconds = korvane::bench::secondsOf([&] {
      recorder->stop(korvane::RemoveData::no, [&](bool stored) {
        answered = true;
        report.stored = stored;
      });
      while (!answered) {
        store.provider->waitUntilWritesFinished();
        environment.runUntilIdle();
      }
    });
  }
  settle();  // the crash copy's deletion
  report.endMiB = anonymousMiB();
  report.endHeapMiB = heapInUseMiB();
  return report.stored;
}

/// One run in a child of its own: its sampled peak, and what it reports.
korvane::bench::Pass runChild(std::size_t fixes, Ending ending, ChildReport& report) {
  void* shared = ::mmap(nullptr, sizeof(ChildReport), PROT_READ | PROT_WRITE,
                        MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) platform::fatalError("cannot share the child's report");
  auto* childReport = new (shared) ChildReport;
  const korvane::bench::Pass pass =
      korvane::bench::inChild([&] { return recordAndEnd(fixes, ending, *childReport); });
  report = *childReport;
  ::munmap(shared, sizeof(ChildReport));
  return pass;
}

void SaveMemory(benchmark::State& state) {
  const auto fixes = static_cast<std::size_t>(state.range(0));
  const int pairs = fixes >= 1'000'000 ? 1 : 3;
  std::vector<double> recording, peakOver, kept, keptHeap, saveSeconds;
  for (auto _ : state) {
    for (int pair = 0; pair < pairs; ++pair) {
      ChildReport deleted, saved;
      const korvane::bench::Pass without = runChild(fixes, Ending::deleted, deleted);
      const korvane::bench::Pass with = runChild(fixes, Ending::saved, saved);
      recording.push_back(without.privatePeakMiB);
      peakOver.push_back(with.privatePeakMiB - without.privatePeakMiB);
      kept.push_back(saved.endMiB - deleted.endMiB);
      keptHeap.push_back(saved.endHeapMiB - deleted.endHeapMiB);
      saveSeconds.push_back(saved.saveSeconds);
    }
  }
  using korvane::bench::medianOf;
  state.counters["recording_MiB"] = medianOf(recording);
  state.counters["peak_over_MiB"] = medianOf(peakOver);
  state.counters["kept_MiB"] = medianOf(kept);
  state.counters["kept_heap_MiB"] = medianOf(keptHeap);
  state.counters["save_s"] = medianOf(saveSeconds);
}

/// The host's flags every run here takes: its data folder, full speed, and the user's consent.
std::vector<std::string> hostWords(const fs::path& data) {
  return {KORVANE_HOST, "--data-dir", data.string(), "--speed",
          "max",        "--consent",  "--answer",    "Action__Accept"};
}

void addWords(std::vector<std::string>& words, std::initializer_list<std::string> more) {
  words.insert(words.end(), more);
}

/// The requests and answers of a user who pauses the trip at app time `at`, ends it, saves it
/// and reads that it was saved. The answers are steps of their time: an answer that waits for
/// its alert from the start would have the host settle the store's writes at every fix.
void addSaving(std::vector<std::string>& words, double at) {
  const auto time = [](double seconds) { return std::to_string(static_cast<long>(seconds)); };
  addWords(words,
           {"--open-url", "widget://pauseRecording", "--at", time(at), "--open-url",
            "widget://endRecording", "--at", time(at + 2), "--step",
            time(at + 3) + ":answer:Action__Save", "--step", time(at + 4) + ":answer:Action__OK"});
}

constexpr const char* kSaveChosen = "answered Action__Save";
constexpr const char* kSavedRead = "answered Action__OK";

/// A host run that saved a trip: from Save to the "saved" alert (its answer), wall seconds.
double saveWaitOf(const std::vector<korvane::bench::OutputLine>& lines) {
  const auto* save = korvane::bench::lineOf(lines, kSaveChosen);
  const auto* saved = korvane::bench::lineOf(lines, kSavedRead);
  if (!save || !saved) platform::fatalError("the host did not save the trip and say so");
  return saved->seconds - save->seconds;
}

void HostSave(benchmark::State& state) {
  const auto fixes = static_cast<std::size_t>(state.range(0));
  const int passes = fixes >= 1'000'000 ? 1 : 3;
  const auto drive = korvane::bench::noisyDriveFile(fixes, 2024);
  // The replay's last fix comes at about `fixes` seconds of app time.
  const double savedAt = static_cast<double>(fixes) + 10;
  std::vector<double> idle, host, hostRecording, recorder, ratio, alert, relaunchAlert, store;
  for (auto _ : state) {
    for (int pass = 0; pass < passes; ++pass) {
      // The same replay with nothing recorded: the host, its screens and the replay's fixes.
      const fs::path idleData = korvane::bench::freshFolder();
      auto words = hostWords(idleData);
      addWords(words, {"--replay", drive.string()});
      idle.push_back(korvane::bench::spawned(words).privatePeakMiB);
      fs::remove_all(idleData);

      // Recorded and saved in one run; its memory is the peak until Save.
      const fs::path oneRun = korvane::bench::freshFolder();
      words = hostWords(oneRun);
      addWords(words, {"--replay", drive.string(), "--open-url", "widget://startRecording"});
      addSaving(words, savedAt);
      std::vector<korvane::bench::OutputLine> lines;
      korvane::bench::spawnedReading(words, lines);
      fs::remove_all(oneRun);
      alert.push_back(saveWaitOf(lines));
      host.push_back(korvane::bench::lineOf(lines, kSaveChosen)->privatePeakMiB);
      hostRecording.push_back(host.back() - idle.back());

      // Recorded, the run ended; saved after a relaunch, which recovers the trip first.
      const fs::path relaunched = korvane::bench::freshFolder();
      words = hostWords(relaunched);
      addWords(words, {"--replay", drive.string(), "--open-url", "widget://startRecording"});
      korvane::bench::spawned(words);
      words = hostWords(relaunched);
      addSaving(words, 1);
      lines.clear();
      korvane::bench::spawnedReading(words, lines);
      fs::remove_all(relaunched);
      relaunchAlert.push_back(saveWaitOf(lines));

      // The recorder alone, in a child: the recording's memory, and Save to the store's answer.
      ChildReport saved;
      runChild(fixes, Ending::saved, saved);
      recorder.push_back(saved.atSaveMiB - saved.startMiB);
      ratio.push_back(hostRecording.back() / recorder.back());
      store.push_back(saved.saveSeconds);
    }
  }
  using korvane::bench::medianOf;
  state.counters["idle_MiB"] = medianOf(idle);
  state.counters["host_MiB"] = medianOf(host);
  state.counters["host_recording_MiB"] = medianOf(hostRecording);
  state.counters["recorder_MiB"] = medianOf(recorder);
  state.counters["x_recorder"] = medianOf(ratio);
  state.counters["alert_s"] = medianOf(alert);
  state.counters["relaunch_alert_s"] = medianOf(relaunchAlert);
  state.counters["store_s"] = medianOf(store);
  state.counters["x_store"] = medianOf(alert) / medianOf(store);
  state.counters["relaunch_x_store"] = medianOf(relaunchAlert) / medianOf(store);
}

}  // namespace

BENCHMARK(SaveMemory)
    ->Arg(36'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(HostSave)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
