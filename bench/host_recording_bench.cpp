// Recording a drive through the host at full speed: `korvane --speed max` replays a generated
// track (one fix a second, seeded noise) with the recording started at launch, its data folder on
// $KORVANE_BENCH_DIR (e.g. /dev/shm; else the temporary folder).
//
//   HostReplay/N       the recording run of an N-fix drive (launch, every fix through the
//                      pipeline, the recorder, the store and the screens, and the orderly end)
//                      and the idle run (the same with nothing recorded: the host, the pipeline
//                      and the screens alone), in alternating pairs: a two-hour drive (7,200
//                      fixes) and a ten-hour one (36,000)
//   HostRecordingDisk  the two-hour drive's recording run with its data folder on the disk
//                      ($KORVANE_BENCH_DISK_DIR, else the temporary folder) and on tmpfs
//                      (/dev/shm), in alternating pairs
//
// Every figure is a median of pairsOf() passes of each kind. HostReplay: fixes_per_second (fixes
// over the recording run's wall time; the goal is 12,000 or more), idle_fixes_per_second,
// x_idle (the recording run's time over the idle run's; the goal is 2 or less), peak_MiB and
// idle_peak_MiB. HostRecordingDisk: disk_s and tmpfs_s, x_tmpfs (disk over tmpfs; the goal is 2
// or less) and syncs_per_fix (fsync and fdatasync calls of the whole run on disk, SQLite's
// included, over its fixes, counted by bench/sync_counter_shim.cpp; the goal is 1.05 or less).

#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_pass.hpp"
#include "bench/gpx_track_file.hpp"
#include "bench/sync_counter.hpp"
#include "bench/trip_store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kTwoHours = 7'200;
constexpr std::size_t kTenHours = 36'000;

// Pairs of an N-fix drive. A two-hour drive's runs last a fraction of a second, so a passing stall
// on the machine moves one run by a third: fifteen pairs keep the medians steady from one bench
// run to the next. Longer runs take such a stall in their stride.
int pairsOf(std::size_t fixes) {
  return fixes <= kTwoHours ? 15 : 5;
}

fs::path freshFolderIn(const fs::path& base) {
  std::string pattern = (base / "korvane-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) platform::fatalError("cannot make " + pattern);
  return pattern;
}

korvane::bench::Pass runHost(bool recording, std::size_t fixes, const fs::path& data,
                             std::vector<std::string> environment = {}) {
  const auto drive = korvane::bench::noisyDriveFile(fixes, 2024);
  // The run ends once the replay has played out.
  std::vector<std::string> words = {KORVANE_HOST,   "--data-dir",    data.string(), "--replay",
                                    drive.string(), "--speed",       "max",         "--consent",
                                    "--answer",     "Action__Accept"};
  if (recording) {
    words.insert(words.end(), {"--open-url", "widget://startRecording"});
  }
  const auto pass = korvane::bench::spawned(words, std::move(environment));
  fs::remove_all(data);
  return pass;
}

void BM_HostReplay(benchmark::State& state) {
  const auto fixes = static_cast<std::size_t>(state.range(0));
  korvane::bench::Passes recording;
  korvane::bench::Passes idle;
  for (auto _ : state) {
    for (int pair = 0; pair < pairsOf(fixes); ++pair) {
      idle.add(runHost(false, fixes, korvane::bench::freshFolder()));
      recording.add(runHost(true, fixes, korvane::bench::freshFolder()));
    }
  }
  const korvane::bench::Pass recorded = recording.median();
  const korvane::bench::Pass baseline = idle.median();
  state.counters["fixes_per_second"] = static_cast<double>(fixes) / recorded.seconds;
  state.counters["idle_fixes_per_second"] = static_cast<double>(fixes) / baseline.seconds;
  state.counters["x_idle"] = recorded.seconds / baseline.seconds;
  state.counters["peak_MiB"] = recorded.peakMiB;
  state.counters["idle_peak_MiB"] = baseline.peakMiB;
}

bool onTmpfs(const fs::path& folder) {
  struct statfs status {};
  return ::statfs(folder.c_str(), &status) == 0 && status.f_type == TMPFS_MAGIC;
}

void BM_HostRecordingDisk(benchmark::State& state) {
  const char* diskBase = std::getenv("KORVANE_BENCH_DISK_DIR");
  const fs::path disk = diskBase ? fs::path(diskBase) : fs::temp_directory_path();
  const fs::path tmpfs = "/dev/shm";
  if (onTmpfs(disk) || !onTmpfs(tmpfs)) {
    state.SkipWithError("needs a disk folder (KORVANE_BENCH_DISK_DIR) and tmpfs at /dev/shm");
    return;
  }
  korvane::bench::SyncCounter syncs(tmpfs / ("korvane-bench-syncs-" + std::to_string(getpid())));
  std::vector<double> diskSeconds;
  std::vector<double> tmpfsSeconds;
  std::vector<double> diskSyncsPerFix;
  for (auto _ : state) {
    for (int pair = 0; pair < pairsOf(kTwoHours); ++pair) {
      syncs.reset();
      diskSeconds.push_back(
          runHost(true, kTwoHours, freshFolderIn(disk), syncs.environment(KORVANE_SYNC_SHIM))
              .seconds);
      diskSyncsPerFix.push_back(static_cast<double>(syncs.count()) / kTwoHours);
      tmpfsSeconds.push_back(runHost(true, kTwoHours, freshFolderIn(tmpfs)).seconds);
    }
  }
  using korvane::bench::medianOf;
  state.counters["disk_s"] = medianOf(diskSeconds);
  state.counters["tmpfs_s"] = medianOf(tmpfsSeconds);
  state.counters["x_tmpfs"] = medianOf(diskSeconds) / medianOf(tmpfsSeconds);
  state.counters["syncs_per_fix"] = medianOf(diskSyncsPerFix);
}

}  // namespace

BENCHMARK(BM_HostReplay)
    ->Arg(kTwoHours)
    ->Arg(kTenHours)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HostRecordingDisk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
