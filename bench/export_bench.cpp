// Cost of exporting a long trip as GPX, KML and CSV files, against the plainest way to put the
// same number of bytes on disk, and against gpsbabel converting the same track GPX to GPX.
//
//   Export/<format>/<points>   RouteExporter writing the file (stream, fsync, rename)
//   GpsbabelGpxToGpx/<points>  `gpsbabel -i gpx -f <our file> -o gpx -F <out>` in a subprocess
//
// Counters: bytes (file size), peak_rss_growth_MB (the high-water mark of resident memory during
// the export minus the resident memory before it: the trip itself is already in memory, so
// this is what the export adds and must not grow with the trip), x_fwrite (best export time
// over the best time of a bare fwrite loop of the same bytes followed by fsync), and on the
// gpsbabel rows x_our_gpx (gpsbabel's time over our GPX export of the same track; above 1
// means ours is faster).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/services/export/csv_export_strategy.hpp"
#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "app/services/export/route_exporter.hpp"
#include "platform/foundation/files.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"

namespace {

using Clock = std::chrono::steady_clock;

const platform::Locale kEnglish("en_US");
const platform::TimeZone kBerlin("Europe/Berlin");

// A drive a fix a second, with a pause every 10,000 points.
const trellium::Route& trip(std::int64_t count) {
  static std::map<std::int64_t, std::unique_ptr<trellium::Route>> trips;
  auto& slot = trips[count];
  if (!slot) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> step(-0.0002, 0.0002);
    std::uniform_real_distribution<double> speed(0, 35);
    const double start = 710928672;
    std::vector<trellium::LocationPointPtr> points;
    points.reserve(static_cast<std::size_t>(count));
    double latitude = 52.52;
    double longitude = 13.405;
    double altitude = 34;
    for (std::int64_t i = 0; i < count; ++i) {
      latitude += step(random);
      longitude += step(random);
      altitude += step(random) * 1000;
      const trellium::PointType type = i % 10000 == 9999         ? trellium::PointType::startPause()
                                       : i % 10000 == 0 && i > 0 ? trellium::PointType::endPause()
                                                                 : trellium::PointType::moving();
      points.push_back(std::make_shared<trellium::LocationPoint>(
          type, start + static_cast<double>(i) + 0.25, 3, 4.5, speed(random), altitude,
          platform::Coordinate2D{latitude, longitude}, 90));
    }
    slot = std::make_unique<trellium::Route>(
        std::make_shared<trellium::LocationPointCalculator>(), trellium::RouteAdditionalInfo(),
        std::make_shared<trellium::RouteTimeInfo>(), std::move(points), start,
        platform::DateFormatter("MMM dd, yyyy hh:mm:ss a", kEnglish, kBerlin));
    slot->setName("Benchmark & <drive>");
  }
  return *slot;
}

platform::files::ScratchDirectory& scratch() {
  static platform::files::ScratchDirectory folder("korvane-export-bench");
  return folder;
}

long statusKilobytes(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(field) + ":";
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
  }
  return 0;
}

// Resets the resident-memory high-water mark (Linux 4.0 and later).
void resetPeakMemory() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double fwriteSeconds(std::uint64_t bytes, const std::string& path) {
  std::vector<char> block(64 * 1024, 'x');
  const auto begin = Clock::now();
  FILE* file = std::fopen(path.c_str(), "wb");
  for (std::uint64_t left = bytes; left > 0;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    std::fwrite(block.data(), 1, n, file);
    left -= n;
  }
  std::fflush(file);
  ::fsync(::fileno(file));
  std::fclose(file);
  return std::chrono::duration<double>(Clock::now() - begin).count();
}

std::map<std::int64_t, double>& gpxSeconds() {
  static std::map<std::int64_t, double> best;
  return best;
}

std::shared_ptr<const korvane::RouteExportStrategy> strategy(const std::string& format) {
  if (format == "gpx") return std::make_shared<korvane::GPXExportStrategy>(kBerlin);
  if (format == "kml") return std::make_shared<korvane::KMLExportStrategy>(kEnglish, kBerlin);
  return std::make_shared<korvane::CSVExportStrategy>(
      korvane::CSVExportMeasureInfoDescription::forUnits(trellium::Units::km),
      std::make_shared<trellium::LocationPointCalculator>(), kEnglish, kBerlin);
}

void exportFormat(benchmark::State& state, const std::string& format) {
  const trellium::Route& route = trip(state.range(0));
  const korvane::RouteExporter exporter("bench_" + format + "_", strategy(format), nullptr, nullptr,
                                        kEnglish, kBerlin);
  const long residentBefore = statusKilobytes("VmRSS");
  resetPeakMemory();
  double best = INFINITY;
  std::filesystem::path file;
  for (auto _ : state) {
    const auto begin = Clock::now();
    const auto outcome = exporter.exportRoute(route, scratch().path());
    best = std::min(best, std::chrono::duration<double>(Clock::now() - begin).count());
    if (!outcome.ok()) {
      state.SkipWithError(outcome.error().description.c_str());
      return;
    }
    file = outcome.value();
  }
  const long peak = statusKilobytes("VmHWM");
  const std::uint64_t bytes = *platform::files::size(file);
  double bestFwrite = INFINITY;
  for (int i = 0; i < 3; ++i) {
    bestFwrite = std::min(bestFwrite, fwriteSeconds(bytes, (scratch().path() / "fwrite").string()));
  }
  if (format == "gpx") gpxSeconds()[state.range(0)] = best;
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peak - residentBefore) / 1024.0;
  state.counters["x_fwrite"] = best / bestFwrite;
}

void BM_ExportGPX(benchmark::State& state) {
  exportFormat(state, "gpx");
}
void BM_ExportKML(benchmark::State& state) {
  exportFormat(state, "kml");
}
void BM_ExportCSV(benchmark::State& state) {
  exportFormat(state, "csv");
}

void BM_GpsbabelGpxToGpx(benchmark::State& state) {
  if (std::system("command -v gpsbabel >/dev/null 2>&1") != 0) {
    state.SkipWithError("gpsbabel is not installed (scripts/setup installs it)");
    return;
  }
  const trellium::Route& route = trip(state.range(0));
  const korvane::RouteExporter exporter("babel_in_", strategy("gpx"), nullptr, nullptr, kEnglish,
                                        kBerlin);
  const auto input = exporter.exportRoute(route, scratch().path());
  if (!input.ok()) {
    state.SkipWithError("the input could not be written");
    return;
  }
  const std::string command = "gpsbabel -i gpx -f '" + input.value().string() + "' -o gpx -F '" +
                              (scratch().path() / "babel_out.gpx").string() + "'";
  double best = INFINITY;
  for (auto _ : state) {
    const auto begin = Clock::now();
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gpsbabel failed");
      return;
    }
    best = std::min(best, std::chrono::duration<double>(Clock::now() - begin).count());
  }
  state.counters["bytes"] = static_cast<double>(*platform::files::size(input.value()));
  if (gpxSeconds().count(state.range(0)) > 0) {
    state.counters["x_our_gpx"] = best / gpxSeconds()[state.range(0)];
  }
}

}  // namespace

BENCHMARK(BM_ExportGPX)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportKML)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCSV)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GpsbabelGpxToGpx)
    ->Arg(10'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
