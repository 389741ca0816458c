// Launching the host over a data folder whose newest saved trip is long, beside one whose newest
// trip is short, in one run:
//
//   LaunchNewestTrip   `korvane --consent --speed max --run-for 1` over a data folder holding two
//                      saved trips, of 1,000,000 points and of 600, each a second apart
//                      (bench/city_drive.hpp): the long one newest (long), or the short one
//                      (short). Both stores are the same size, so what the store's open and
//                      close cost by its size (SQLite's quick check of the file) is the same. Each
//                      folder is launched once before the timed passes, for five seconds at real
//                      time, as if by the app that saved the trip: its preview is drawn and its
//                      widget curve kept. The passes alternate.
//
// Counters, medians of the passes: long_s and short_s (the whole run: launch, a second of app
// time and the orderly end), x_short (long over short; the goal is 1.2 or less), long_MiB and
// short_MiB (peak of anonymous memory, sampled). Folders go to $KORVANE_BENCH_DIR when set (e.g.
// /dev/shm), else the system's temporary folder.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "bench/child_pass.hpp"
#include "bench/city_drive.hpp"
#include "bench/trip_store.hpp"
#include "platform/foundation/fatal_error.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLongTrip = 1'000'000;
constexpr std::size_t kShortTrip = 600;
constexpr int kPasses = 7;

/// The benchmarks' drive of `points` points, begun at `creationTime`.
trellium::RoutePtr driveBegunAt(std::size_t points, double creationTime) {
  const auto drive = korvane::bench::cityDrive(points);
  return std::make_shared<trellium::Route>(drive->pointCalculator(), drive->additionalInfo(),
                                           drive->timeInfo(), drive->locationPointsArray(),
                                           creationTime);
}

/// A data folder whose store holds two saved trips: an older one of `olderPoints` points and the
/// newest of `newestPoints`.
fs::path dataFolderWithTrips(std::size_t olderPoints, std::size_t newestPoints) {
  const fs::path data = korvane::bench::freshFolder();
  fs::create_directories(data / "Documents");
  korvane::bench::TripStore store(data / "Documents", false,
                                  korvane::bench::TripStore::Trips::saved);
  for (const auto& trip :
       {driveBegunAt(olderPoints, 700'000'000), driveBegunAt(newestPoints, 710'000'000)}) {
    store.storage->saveRoute(*trip);
    store.storage->savePoints(trip->locationPointsArray(), trip->routeID());
    store.provider->waitUntilWritesFinished();
    if (!store.storage->route(trip->routeID(), korvane::WithPoints::no)) {
      platform::fatalError("a trip was not stored in " + data.string());
    }
  }
  return data;
}

/// One launch and a second of app time at full speed; `warmUp`: five seconds at real time
/// instead, long enough for the app to draw the trip's preview and make its widget curve.
korvane::bench::Pass launch(const fs::path& data, bool warmUp = false) {
  return korvane::bench::spawned({KORVANE_HOST, "--data-dir", data.string(), "--consent", "--speed",
                                  warmUp ? "1" : "max", "--run-for", warmUp ? "5" : "1"});
}

void LaunchNewestTrip(benchmark::State& state) {
  const fs::path longData = dataFolderWithTrips(kShortTrip, kLongTrip);
  const fs::path shortData = dataFolderWithTrips(kLongTrip, kShortTrip);
  launch(longData, true);
  launch(shortData, true);
  korvane::bench::Passes longLaunches;
  korvane::bench::Passes shortLaunches;
  for (auto _ : state) {
    for (int pass = 0; pass < kPasses; ++pass) {
      longLaunches.add(launch(longData));
      shortLaunches.add(launch(shortData));
    }
  }
  const korvane::bench::Pass longPass = longLaunches.median();
  const korvane::bench::Pass shortPass = shortLaunches.median();
  state.counters["long_s"] = longPass.seconds;
  state.counters["short_s"] = shortPass.seconds;
  state.counters["x_short"] = longPass.seconds / shortPass.seconds;
  state.counters["long_MiB"] = longPass.privatePeakMiB;
  state.counters["short_MiB"] = shortPass.privatePeakMiB;
  fs::remove_all(longData);
  fs::remove_all(shortData);
}

}  // namespace

BENCHMARK(LaunchNewestTrip)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
