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
// Counters, medians of the pairs: recording_MiB (peak anonymous memory of the deleted run: the
// recording's own), peak_over_MiB (the saved run's peak over it), kept_MiB (anonymous memory
// once every write and answer has run, saved over deleted), kept_heap_MiB (the same of the
// heap in use, mallinfo2) and save_s (from Save to the store's answer). The goal: peak_over_MiB
// and kept_MiB within a few MiB at every length. Anonymous memory is sampled every millisecond
// (bench/child_pass.hpp). The store goes to $KORVANE_BENCH_DIR when set (e.g. /dev/shm), else
// the system's temporary folder.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <memory>
#include <new>
#include <vector>

#include "app/services/location_service.hpp"
#include "app/services/map_image_generator.hpp"
#include "app/services/map_preview_renderer.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/services/route_recorder.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "bench/child_pass.hpp"
#include "bench/city_drive.hpp"
#include "bench/trip_store.hpp"
#include "bench/wall_clock.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/testing/scripted_location_source.hpp"

namespace {

/// How the recorded trip ends.
enum class Ending { saved, deleted };

/// What a child says of its run, in memory it shares with the parent.
struct ChildReport {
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
  report.endMiB = static_cast<double>(korvane::bench::anonymousKiB(::getpid())) / 1024.0;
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

}  // namespace

BENCHMARK(SaveMemory)
    ->Arg(36'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
