// Reading a generated GPX track (the app's streaming reader) against the floor of the same
// parser and against a peer reading the same file, time and peak memory.
//
//   ours      readGpxFile: every point into a Location, as a replay reads it
//   bare      libxml2's SAX2 parser over the same file, as ours drives it, counting the starts
//             of <trkpt> and building nothing (the parser alone)
//   gpsbabel  `gpsbabel -i gpx -f FILE -o unicsv -F /dev/null` (a peer reading the same file)
//
// Each pass runs in a child process, so that its peak memory is its own.
// Rows: ReadGpx/<points>. The three alternate; counters, the median pass of each: *_s (seconds),
// *_private_MiB (peak of anonymous pages), *_MiB (peak resident set), x_bare (our time over the
// bare parser's), x_gpsbabel (our time over gpsbabel's), mem_x_gpsbabel (our private peak over
// gpsbabel's), file_MiB, kept_MiB (the Locations kept).

#include <benchmark/benchmark.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>

#include <cstring>
#include <filesystem>

#include "bench/child_pass.hpp"
#include "bench/gpx_track_file.hpp"
#include "platform/location/gpx_replay_source.hpp"

namespace {

using korvane::bench::Passes;

std::size_t readWithOurs(const std::filesystem::path& file) {
  return platform::readGpxFile(file).locations.size();
}

void countTrackPoint(void* context, const xmlChar* localName, const xmlChar*, const xmlChar*, int,
                     const xmlChar**, int, int, const xmlChar**) {
  if (std::strcmp(reinterpret_cast<const char*>(localName), "trkpt") != 0) return;
  const auto parser = static_cast<xmlParserCtxtPtr>(context);
  ++*static_cast<std::size_t*>(parser->_private);
}

std::size_t readBare(const std::filesystem::path& file) {
  xmlSAXHandler handler;
  xmlSAXVersion(&handler, 2);
  handler.startElementNs = &countTrackPoint;
  handler.endElementNs = nullptr;
  handler.characters = nullptr;
  xmlParserCtxtPtr parser = xmlCreateFileParserCtxt(file.c_str());
  std::memcpy(parser->sax, &handler, sizeof handler);
  xmlCtxtUseOptions(parser, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  std::size_t points = 0;
  parser->_private = &points;
  xmlParseDocument(parser);
  if (parser->myDoc != nullptr) xmlFreeDoc(parser->myDoc);
  xmlFreeParserCtxt(parser);
  return points;
}

void BM_ReadGpx(benchmark::State& state) {
  if (!korvane::bench::gpsbabelInstalled()) {
    state.SkipWithError("gpsbabel is not installed (scripts/setup installs it)");
    return;
  }
  const auto points = static_cast<std::size_t>(state.range(0));
  const auto file = korvane::bench::trackFile(points);
  Passes ours, bare, gpsbabel;
  for (auto _ : state) {
    ours.add(korvane::bench::inChild([&] { return readWithOurs(file) == points; }));
    state.PauseTiming();
    bare.add(korvane::bench::inChild([&] { return readBare(file) == points; }));
    gpsbabel.add(korvane::bench::spawned(
        {"gpsbabel", "-i", "gpx", "-f", file.string(), "-o", "unicsv", "-F", "/dev/null"}));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
  korvane::bench::reportPair(state, ours.median(), "gpsbabel", gpsbabel.median());
  state.counters["bare_s"] = bare.median().seconds;
  state.counters["bare_private_MiB"] = bare.median().privatePeakMiB;
  state.counters["bare_MiB"] = bare.median().peakMiB;
  state.counters["x_bare"] = ours.median().seconds / bare.median().seconds;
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
