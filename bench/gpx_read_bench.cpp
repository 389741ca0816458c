// Reading a generated GPX track (the app's streaming reader) against the floor of the same
// parser and against a peer reading the same file, time and peak memory.
//
//   ours      readGpxFile: every point into a Location, as a replay reads it
//   bare      libxml2's xmlTextReader over the same file, counting <trkpt> (the parser alone)
//   gpsbabel  `gpsbabel -i gpx -f FILE -o unicsv -F /dev/null` (a peer reading the same file)
//
// Each pass runs in a child process, so that its peak memory (maximum resident set) is its own.
// Rows: ReadGpx/<points>. Counters, best pass of each over the iterations: *_s (seconds),
// *_MiB (peak), x_bare (our time over the bare parser's), x_gpsbabel (our time over gpsbabel's),
// mem_x_gpsbabel (our peak over gpsbabel's), file_MiB, kept_MiB (the Locations kept).

#include <benchmark/benchmark.h>
#include <libxml/xmlreader.h>

#include <cstring>
#include <filesystem>

#include "bench/child_pass.hpp"
#include "bench/gpx_track_file.hpp"
#include "platform/location/gpx_replay_source.hpp"

namespace {

using korvane::bench::Pass;

std::size_t readWithOurs(const std::filesystem::path& file) {
  return platform::readGpxFile(file).locations.size();
}

std::size_t readBare(const std::filesystem::path& file) {
  xmlTextReaderPtr reader = xmlReaderForFile(file.c_str(), nullptr, XML_PARSE_NONET);
  std::size_t points = 0;
  while (xmlTextReaderRead(reader) == 1) {
    if (xmlTextReaderNodeType(reader) == XML_READER_TYPE_ELEMENT &&
        std::strcmp(reinterpret_cast<const char*>(xmlTextReaderConstLocalName(reader)), "trkpt") ==
            0) {
      ++points;
    }
  }
  xmlFreeTextReader(reader);
  return points;
}

void BM_ReadGpx(benchmark::State& state) {
  if (!korvane::bench::gpsbabelInstalled()) {
    state.SkipWithError("gpsbabel is not installed (scripts/setup installs it)");
    return;
  }
  const auto points = static_cast<std::size_t>(state.range(0));
  const auto file = korvane::bench::trackFile(points);
  Pass ours, bare, gpsbabel;
  for (auto _ : state) {
    ours.keepBest(korvane::bench::inChild([&] { return readWithOurs(file) == points; }));
    state.PauseTiming();
    bare.keepBest(korvane::bench::inChild([&] { return readBare(file) == points; }));
    gpsbabel.keepBest(korvane::bench::spawned(
        {"gpsbabel", "-i", "gpx", "-f", file.string(), "-o", "unicsv", "-F", "/dev/null"}));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
  korvane::bench::reportPair(state, ours, "gpsbabel", gpsbabel);
  state.counters["bare_s"] = bare.seconds;
  state.counters["bare_MiB"] = bare.peakMiB;
  state.counters["x_bare"] = ours.seconds / bare.seconds;
  state.counters["file_MiB"] =
      static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
  state.counters["kept_MiB"] =
      static_cast<double>(points * sizeof(platform::Location)) / (1024.0 * 1024.0);
}

BENCHMARK(BM_ReadGpx)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
