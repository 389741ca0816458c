// Recording a two-hour drive through the host at full speed: `korvane --speed max` replays a
// generated 7,200-fix track (one fix a second, seeded noise) with the recording started at
// launch, its data folder on $KORVANE_BENCH_DIR (e.g. /dev/shm; else the temporary folder).
//
//   HostReplay/recording  the whole run: launch, every fix through the pipeline, the recorder,
//                         the store and the screens, and the orderly end
//   HostReplay/idle       the same run with nothing recorded (the baseline: the host, the
//                         pipeline and the screens alone)
//   HostRecordingDisk     the recording run with its data folder on the disk
//                         ($KORVANE_BENCH_DISK_DIR, else the temporary folder) and on tmpfs
//                         (/dev/shm), in alternating pairs
//
// Counters: fixes_per_second (fixes over wall time; the goal is 10,000 or more while recording)
// and x_idle (the recording run's time over the idle run's). HostRecordingDisk: disk_s and
// tmpfs_s (medians), x_tmpfs (disk over tmpfs; the goal is 2 or less) and syncs_per_fix (fsync
// and fdatasync calls of the whole run on disk, SQLite's included, over its fixes, counted by
// bench/sync_counter_shim.cpp; the goal is 1.05 or less).

#include <benchmark/benchmark.h>
#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench/child_pass.hpp"
#include "bench/gpx_track_file.hpp"
#include "bench/sync_counter.hpp"
#include "bench/trip_store.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kFixes = 7'200;
constexpr int kDiskPairs = 3;

std::map<bool, double>& bestSeconds() {
  static std::map<bool, double> best;
  return best;
}

fs::path freshFolderIn(const fs::path& base) {
  std::string pattern = (base / "korvane-bench-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) platform::fatalError("cannot make " + pattern);
  return pattern;
}

korvane::bench::Pass runHost(bool recording, const fs::path& data,
                             std::vector<std::string> environment = {}) {
  const auto drive = korvane::bench::noisyDriveFile(kFixes, 2024);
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
  const bool recording = state.range(0) == 1;
  korvane::bench::Pass best;
  for (auto _ : state) best.keepBest(runHost(recording, korvane::bench::freshFolder()));
  bestSeconds()[recording] = best.seconds;
  state.SetLabel(recording ? "recording" : "idle");
  state.counters["fixes_per_second"] = static_cast<double>(kFixes) / best.seconds;
  state.counters["peak_MiB"] = best.peakMiB;
  if (recording && bestSeconds().count(false) > 0) {
    state.counters["x_idle"] = best.seconds / bestSeconds()[false];
  }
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
    for (int pair = 0; pair < kDiskPairs; ++pair) {
      syncs.reset();
      diskSeconds.push_back(
          runHost(true, freshFolderIn(disk), syncs.environment(KORVANE_SYNC_SHIM)).seconds);
      diskSyncsPerFix.push_back(static_cast<double>(syncs.count()) / kFixes);
      tmpfsSeconds.push_back(runHost(true, freshFolderIn(tmpfs)).seconds);
    }
  }
  using korvane::bench::medianOf;
  state.counters["disk_s"] = medianOf(diskSeconds);
  state.counters["tmpfs_s"] = medianOf(tmpfsSeconds);
  state.counters["x_tmpfs"] = medianOf(diskSeconds) / medianOf(tmpfsSeconds);
  state.counters["syncs_per_fix"] = medianOf(diskSyncsPerFix);
}

}  // namespace

// The idle run first: the recording row prints its ratio to it.
BENCHMARK(BM_HostReplay)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_HostRecordingDisk)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
