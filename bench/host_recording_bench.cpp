// Recording a two-hour drive through the host at full speed: `korvane --speed max` replays a
// generated 7,200-fix track (one fix a second, seeded noise) with the recording started at
// launch, its data folder on $KORVANE_BENCH_DIR (e.g. /dev/shm; else the temporary folder).
//
//   HostReplay/recording  the whole run: launch, every fix through the pipeline, the recorder,
//                         the store and the screens, and the orderly end
//   HostReplay/idle       the same run with nothing recorded (the baseline: the host, the
//                         pipeline and the screens alone)
//
// Counters: fixes_per_second (fixes over wall time; the goal is 10,000 or more while recording)
// and x_idle (the recording run's time over the idle run's).

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/child_pass.hpp"
#include "bench/gpx_track_file.hpp"
#include "bench/trip_store.hpp"

namespace {

constexpr std::size_t kFixes = 7'200;

std::map<bool, double>& bestSeconds() {
  static std::map<bool, double> best;
  return best;
}

korvane::bench::Pass runHost(bool recording) {
  const auto drive = korvane::bench::noisyDriveFile(kFixes, 2024);
  const auto data = korvane::bench::freshFolder();
  // The run ends once the replay has played out.
  std::vector<std::string> words = {KORVANE_HOST, "--data-dir", data.string(), "--replay",
                                    drive.string(), "--speed", "max", "--consent",
                                    "--answer", "Action__Accept"};
  if (recording) {
    words.insert(words.end(), {"--open-url", "widget://startRecording"});
  }
  const auto pass = korvane::bench::spawned(words);
  std::filesystem::remove_all(data);
  return pass;
}

void BM_HostReplay(benchmark::State& state) {
  const bool recording = state.range(0) == 1;
  korvane::bench::Pass best;
  for (auto _ : state) best.keepBest(runHost(recording));
  bestSeconds()[recording] = best.seconds;
  state.SetLabel(recording ? "recording" : "idle");
  state.counters["fixes_per_second"] = static_cast<double>(kFixes) / best.seconds;
  state.counters["peak_MiB"] = best.peakMiB;
  if (recording && bestSeconds().count(false) > 0) {
    state.counters["x_idle"] = best.seconds / bestSeconds()[false];
  }
}

}  // namespace

// The idle run first: the recording row prints its ratio to it.
BENCHMARK(BM_HostReplay)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
