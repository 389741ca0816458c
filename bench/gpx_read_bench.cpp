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
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/files.hpp"
#include "platform/location/gpx_replay_source.hpp"

extern char** environ;

namespace {

struct Pass {
  double seconds = std::numeric_limits<double>::infinity();
  double peakMiB = std::numeric_limits<double>::infinity();
};

/// A drive of `points` one-second fixes as GPX 1.1, with elevation, time and a track-point
/// extension's speed and course, the way a phone app writes one. Made once per size.
std::filesystem::path trackFile(std::size_t points) {
  static platform::files::ScratchDirectory folder("korvane-gpx-bench");
  static std::map<std::size_t, std::filesystem::path> made;
  if (auto found = made.find(points); found != made.end()) return found->second;
  const auto path = folder.path() / ("track-" + std::to_string(points) + ".gpx");
  std::ofstream out(path);
  out << R"(<?xml version="1.0" encoding="UTF-8"?>)"
      << "\n<gpx version=\"1.1\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/1\""
         " xmlns:gpxtpx=\"http://www.garmin.com/xmlschemas/TrackPointExtension/v2\">\n"
         "<trk><name>bench</name><trkseg>\n";
  char line[512];
  for (std::size_t i = 0; i < points; ++i) {
    const long second = static_cast<long>(i);
    std::snprintf(line, sizeof line,
                  "<trkpt lat=\"%.7f\" lon=\"%.7f\"><ele>%.1f</ele>"
                  "<time>2024-05-%02ldT%02ld:%02ld:%02ldZ</time><extensions>"
                  "<gpxtpx:TrackPointExtension><gpxtpx:speed>%.2f</gpxtpx:speed>"
                  "<gpxtpx:course>%.1f</gpxtpx:course></gpxtpx:TrackPointExtension>"
                  "</extensions></trkpt>\n",
                  47.0 + 0.0001 * static_cast<double>(i % 20000),
                  8.0 + 0.0001 * static_cast<double>(i / 20000),
                  400.0 + static_cast<double>(i % 97), 1 + second / 86400, second / 3600 % 24,
                  second / 60 % 60, second % 60, 10.0 + static_cast<double>(i % 13),
                  static_cast<double>(i % 360));
    out << line;
  }
  out << "</trkseg></trk></gpx>\n";
  if (!out) platform::fatalError("cannot write the benchmark track");
  made[points] = path;
  return path;
}

double wallSeconds(const std::function<void()>& run) {
  const auto start = std::chrono::steady_clock::now();
  run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Waits for `child` and returns its peak memory, MiB.
double peakOfChild(pid_t child) {
  int status = 0;
  rusage usage{};
  if (::wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    platform::fatalError("a benchmark pass failed");
  }
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
}

/// Runs `work` in a forked child, which reports `work`'s result through `expected` (a count
/// that must come out) and exits.
Pass inChild(const std::function<std::size_t()>& work, std::size_t expected) {
  Pass pass;
  pid_t child = 0;
  pass.seconds = wallSeconds([&] {
    child = ::fork();
    if (child == 0) _exit(work() == expected ? 0 : 1);
  });
  pass.peakMiB = peakOfChild(child);
  return pass;
}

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

Pass gpsbabelPass(const std::filesystem::path& file) {
  std::string input = file.string();
  std::vector<std::string> words = {"gpsbabel", "-i",     "gpx", "-f",       input,
                                    "-o",       "unicsv", "-F",  "/dev/null"};
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Pass pass;
  pid_t child = 0;
  pass.seconds = wallSeconds([&] {
    if (::posix_spawnp(&child, "gpsbabel", nullptr, nullptr, argv.data(), environ) != 0) {
      platform::fatalError("cannot start gpsbabel");
    }
    pass.peakMiB = peakOfChild(child);
  });
  return pass;
}

void best(Pass& kept, const Pass& pass) {
  kept.seconds = std::min(kept.seconds, pass.seconds);
  kept.peakMiB = std::min(kept.peakMiB, pass.peakMiB);
}

void BM_ReadGpx(benchmark::State& state) {
  if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) {
    state.SkipWithError("gpsbabel is not installed (scripts/setup installs it)");
    return;
  }
  const auto points = static_cast<std::size_t>(state.range(0));
  const auto file = trackFile(points);
  Pass ours, bare, gpsbabel;
  for (auto _ : state) {
    best(ours, inChild([&] { return readWithOurs(file); }, points));
    state.PauseTiming();
    best(bare, inChild([&] { return readBare(file); }, points));
    best(gpsbabel, gpsbabelPass(file));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points));
  state.counters["ours_s"] = ours.seconds;
  state.counters["ours_MiB"] = ours.peakMiB;
  state.counters["bare_s"] = bare.seconds;
  state.counters["bare_MiB"] = bare.peakMiB;
  state.counters["gpsbabel_s"] = gpsbabel.seconds;
  state.counters["gpsbabel_MiB"] = gpsbabel.peakMiB;
  state.counters["x_bare"] = ours.seconds / bare.seconds;
  state.counters["x_gpsbabel"] = ours.seconds / gpsbabel.seconds;
  state.counters["mem_x_gpsbabel"] = ours.peakMiB / gpsbabel.peakMiB;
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
