// Opening an MBTiles file and reading tiles from it, in the deduplicated layout that tools storing
// equal tiles once write (`tiles` a view joining `map` to `images`, nothing indexed), with one
// 32 MiB image behind all of its 1,024 keys (levels 10 to 13): the map drawn under a recorded
// trip from such a file. Both files alternate in one run:
//
//   MBTilesOpen   open, then a screenful of tile reads (eight keys of level 13)
//
// Counters: with_metadata_ms (its metadata names minzoom and maxzoom), without_metadata_ms (it
// does not: the levels come from the keys), x_metadata (without over with; the goal is 2 or
// less), file_MiB. Files go to $KORVANE_BENCH_DIR when set (e.g. /dev/shm), else the system's
// temporary folder.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_folder.hpp"
#include "bench/wall_clock.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/maps/mbtiles_tile_source.hpp"
#include "platform/maps/testing/deduplicated_mbtiles.hpp"

namespace {

namespace fs = std::filesystem;

constexpr int kFirstLevel = 10;
constexpr int kLastLevel = 13;
constexpr int kKeysPerLevel = 256;
constexpr std::size_t kImageBytes = std::size_t{32} << 20;

fs::path writeFile(const fs::path& folder, std::optional<std::pair<int, int>> zoomMetadata) {
  platform::testing::DeduplicatedMBTiles tiles{.zoomMetadata = zoomMetadata,
                                               .image = std::string(kImageBytes, '\x7f')};
  for (int zoom = kFirstLevel; zoom <= kLastLevel; ++zoom) {
    for (int x = 0; x < kKeysPerLevel; ++x) tiles.keys.push_back(platform::MapTileKey{zoom, x, 0});
  }
  const fs::path file = folder / (zoomMetadata ? "with.mbtiles" : "without.mbtiles");
  if (!platform::testing::writeDeduplicatedMBTiles(file, tiles).ok()) {
    platform::fatalError("cannot write " + file.string());
  }
  return file;
}

/// Opens the file and reads a screenful of tiles: each read steps over the image once.
void openAndRead(const fs::path& file) {
  const auto source = platform::MBTilesTileSource::open(file);
  if (!source || source->minimumZoomLevel() != kFirstLevel ||
      source->maximumZoomLevel() != kLastLevel) {
    platform::fatalError("the zoom range of " + file.string() + " was not read");
  }
  for (int x = 0; x < 8; ++x) {
    benchmark::DoNotOptimize(source->tile(platform::MapTileKey{kLastLevel, x, 0}));
  }
}

void MBTilesOpen(benchmark::State& state) {
  const fs::path folder = korvane::bench::freshFolder();
  const fs::path with = writeFile(folder, std::pair{kFirstLevel, kLastLevel});
  const fs::path without = writeFile(folder, std::nullopt);
  std::vector<double> withTimes;
  std::vector<double> withoutTimes;
  for (auto _ : state) {
    withTimes.push_back(korvane::bench::secondsOf([&] { openAndRead(with); }));
    withoutTimes.push_back(korvane::bench::secondsOf([&] { openAndRead(without); }));
  }
  const double withMedian = korvane::bench::medianOf(withTimes);
  const double withoutMedian = korvane::bench::medianOf(withoutTimes);
  state.counters["with_metadata_ms"] = withMedian * 1000;
  state.counters["without_metadata_ms"] = withoutMedian * 1000;
  state.counters["x_metadata"] = withoutMedian / withMedian;
  state.counters["file_MiB"] = static_cast<double>(fs::file_size(without)) / (1 << 20);
  fs::remove_all(folder);
}

}  // namespace

BENCHMARK(MBTilesOpen)->Iterations(7)->Unit(benchmark::kMillisecond)->UseRealTime();
