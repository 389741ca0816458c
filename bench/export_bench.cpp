// Exporting a long trip, against the plainest way to put the same bytes on disk, and end to end
// against gpsbabel converting the same plain GPX track (latitude, longitude, elevation, time:
// the shape most files have) to GPX, in the same run.
//
//   Export/<format>/<points>   RouteExporter writing a trip already in memory (stream, fsync,
//                              rename). Counters: bytes, peak_rss_growth_MB (the resident
//                              high-water mark during the export minus before it: what the export
//                              adds, which must not grow with the trip), x_fwrite (median export
//                              time over the median of a bare fwrite loop of the same bytes plus
//                              fsync).
//   GpxFileToGpx/<points>      a plain GPX file read by the app's reader, made a trip, exported as
//                              GPX; against `gpsbabel -i gpx -f FILE -o gpx -F OUT` on the same
//                              file.
//   SavedTripToGpx/<points>    the trip store opened, the trip read with its points, exported as
//                              GPX; against gpsbabel converting the same points as plain GPX.
//   ScreenExportToGpx/<points> the export screen's path for a saved trip: the store opened, the
//                              header read, the points streamed through the screen's feed a page
//                              at a time into the GPX file; against the whole trip read with its
//                              points and exported from memory, as the screen did before
//                              (whole_trip_s, whole_trip_MiB, mem_x_whole_trip).
//
// The end-to-end rows run each pass in a process of its own (bench/child_pass.hpp), ours and
// gpsbabel's alternating, so that time and peak memory are whole and comparable: the medians
// ours_s, ours_private_MiB (anonymous pages), ours_MiB (resident set), the same for gpsbabel,
// and the ratios x_gpsbabel (our time over gpsbabel's; below 1 is faster) and mem_x_gpsbabel
// (private memory over private memory).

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

#include "app/modules/export/stored_route_point_feed.hpp"
#include "app/services/export/csv_export_strategy.hpp"
#include "app/services/export/gpx_export_strategy.hpp"
#include "app/services/export/kml_export_strategy.hpp"
#include "app/services/export/route_exporter.hpp"
#include "bench/child_pass.hpp"
#include "bench/gpx_track_file.hpp"
#include "bench/trip_store.hpp"
#include "platform/foundation/files.hpp"
#include "platform/location/gpx_replay_source.hpp"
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
// Made by this process before any pass forks: a child that made it first would make a folder of
// its own, which nobody removes.
[[maybe_unused]] const platform::files::ScratchDirectory& scratchOfTheParent = scratch();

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

std::shared_ptr<const korvane::RouteExportStrategy> strategy(const std::string& format) {
  if (format == "gpx") return std::make_shared<korvane::GPXExportStrategy>(kBerlin);
  if (format == "kml") return std::make_shared<korvane::KMLExportStrategy>(kEnglish, kBerlin);
  return std::make_shared<korvane::CSVExportStrategy>(
      korvane::CSVExportMeasureInfoDescription::forUnits(trellium::Units::km),
      std::make_shared<trellium::LocationPointCalculator>(), kEnglish, kBerlin);
}

void exportFormat(benchmark::State& state, const std::string& format) {
  const trellium::Route& route = trip(state.range(0));
  const korvane::RouteExporter exporter("bench_" + format + "_", strategy(format), kEnglish,
                                        kBerlin);
  const long residentBefore = statusKilobytes("VmRSS");
  resetPeakMemory();
  std::vector<double> exports;
  std::filesystem::path file;
  for (auto _ : state) {
    const auto begin = Clock::now();
    const auto outcome = exporter.exportRoute(route, scratch().path());
    exports.push_back(std::chrono::duration<double>(Clock::now() - begin).count());
    if (!outcome.ok()) {
      state.SkipWithError(outcome.error().description.c_str());
      return;
    }
    file = outcome.value();
  }
  const long peak = statusKilobytes("VmHWM");
  const std::uint64_t bytes = *platform::files::size(file);
  std::vector<double> fwrites;
  for (int i = 0; i < 3; ++i) {
    fwrites.push_back(fwriteSeconds(bytes, (scratch().path() / "fwrite").string()));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["peak_rss_growth_MB"] = static_cast<double>(peak - residentBefore) / 1024.0;
  state.counters["x_fwrite"] =
      korvane::bench::medianOf(std::move(exports)) / korvane::bench::medianOf(std::move(fwrites));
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

// --- end to end against gpsbabel ---

constexpr double kTripStart = 710928672;  // the creation time of trip()

korvane::RouteExporter gpxExporter(const std::string& prefix) {
  return korvane::RouteExporter(prefix, strategy("gpx"), kEnglish, kBerlin);
}

/// Points a page goes to the exporter with: small enough that memory stays level, large enough
/// that the hand-over costs nothing.
constexpr std::size_t kPagePoints = 1024;

/// A GPX file to a GPX file through the app, streamed: its reader hands the fixes over as they
/// are read, a page of them at a time becomes points, and the exporter writes each page.
bool convertWithOurs(const std::filesystem::path& input, const std::filesystem::path& folder) {
  const trellium::Route route(std::make_shared<trellium::LocationPointCalculator>(),
                              trellium::RouteAdditionalInfo(),
                              std::make_shared<trellium::RouteTimeInfo>(), {}, 0);
  const korvane::RoutePointFeed readFile = [&](const auto& take) {
    std::vector<trellium::LocationPointPtr> page;
    page.reserve(kPagePoints);
    try {
      platform::streamGpxFile(input, [&](const platform::Location& location) {
        auto point = std::make_shared<trellium::LocationPoint>(location);
        point->setPointType(trellium::PointType::moving());
        page.push_back(std::move(point));
        if (page.size() < kPagePoints) return;
        take(page);
        page.clear();
      });
    } catch (const platform::LocationFileError&) {
      return false;
    }
    take(page);
    return true;
  };
  return gpxExporter("converted_").exportRoute(route, readFile, folder).ok();
}

/// A store holding trip(points), and the same points as a plain GPX file for gpsbabel; made once
/// per size, in a child, so that this process never holds the trip.
struct SavedTrip {
  std::filesystem::path storeFolder;
  std::filesystem::path gpx;
};

const SavedTrip& savedTrip(std::int64_t points) {
  static std::map<std::int64_t, SavedTrip> made;
  if (auto found = made.find(points); found != made.end()) return found->second;
  SavedTrip saved{scratch().path() / ("store-" + std::to_string(points)),
                  scratch().path() / ("saved-" + std::to_string(points) + ".gpx")};
  korvane::bench::inChild([&] {
    const trellium::Route& route = trip(points);
    std::filesystem::create_directories(saved.storeFolder);
    {
      korvane::bench::TripStore store(saved.storeFolder, false);
      store.storage->saveRoute(route);
      store.storage->savePoints(route.locationPointsArray(), route.routeID());
    }
    const auto& points = route.locationPointsArray();
    korvane::bench::writeTrackFile(
        saved.gpx, points.size(),
        [&](std::size_t i) {
          const auto& point = *points[i];
          return korvane::bench::TrackFix{point.coordinate().latitude, point.coordinate().longitude,
                                          point.altitude()};
        },
        korvane::bench::TrackPoints::plain);
    return true;
  });
  return made.emplace(points, saved).first->second;
}

/// The saved trip to a GPX file through the app: the store opened, the trip's header read, its
/// points read and exported a page at a time.
bool exportSavedTrip(const SavedTrip& saved, const std::filesystem::path& folder) {
  korvane::bench::TripStore store(saved.storeFolder, false);
  const auto route =
      store.storage->route(trellium::Route::routeIdentifier(kTripStart), korvane::WithPoints::no);
  if (!route) return false;
  const korvane::RoutePointFeed readStore = [&](const auto& take) {
    return store.points->readLocationPointPages(route->routeID(), kPagePoints, take);
  };
  return gpxExporter("exported_").exportRoute(*route, readStore, folder).ok();
}

korvane::bench::Pass gpsbabelGpxToGpx(const std::filesystem::path& input) {
  return korvane::bench::spawned({"gpsbabel", "-i", "gpx", "-f", input.string(), "-o", "gpx", "-F",
                                  (scratch().path() / "babel_out.gpx").string()});
}

void BM_GpxFileToGpx(benchmark::State& state) {
  if (!korvane::bench::gpsbabelInstalled()) {
    state.SkipWithError("gpsbabel is not installed (scripts/setup installs it)");
    return;
  }
  const auto input = korvane::bench::trackFile(static_cast<std::size_t>(state.range(0)),
                                               korvane::bench::TrackPoints::plain);
  korvane::bench::Passes ours, gpsbabel;
  for (auto _ : state) {
    ours.add(korvane::bench::inChild([&] { return convertWithOurs(input, scratch().path()); }));
    state.PauseTiming();
    gpsbabel.add(gpsbabelGpxToGpx(input));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  korvane::bench::reportPair(state, ours.median(), "gpsbabel", gpsbabel.median());
}

void BM_SavedTripToGpx(benchmark::State& state) {
  if (!korvane::bench::gpsbabelInstalled()) {
    state.SkipWithError("gpsbabel is not installed (scripts/setup installs it)");
    return;
  }
  const SavedTrip& saved = savedTrip(state.range(0));
  korvane::bench::Passes ours, gpsbabel;
  for (auto _ : state) {
    ours.add(korvane::bench::inChild([&] { return exportSavedTrip(saved, scratch().path()); }));
    state.PauseTiming();
    gpsbabel.add(gpsbabelGpxToGpx(saved.gpx));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  korvane::bench::reportPair(state, ours.median(), "gpsbabel", gpsbabel.median());
}

/// The export screen's paths for a saved trip header (no points in memory): the points read
/// whole into the trip and exported from it, as the screen did, or streamed through the screen's
/// own feed a page at a time.
bool exportFromScreen(const SavedTrip& saved, const std::filesystem::path& folder, bool whole) {
  korvane::bench::TripStore store(saved.storeFolder, false);
  const auto header =
      store.storage->route(trellium::Route::routeIdentifier(kTripStart), korvane::WithPoints::no);
  if (!header) return false;
  const auto exporter = gpxExporter("screen_");
  if (!whole) {
    return exporter
        .exportRoute(*header, korvane::storedRoutePointFeed(*header, store.storage, store.points),
                     folder)
        .ok();
  }
  const auto route = store.storage->route(header->routeID(), korvane::WithPoints::yes);
  return route &&
         exporter.exportRoute(*header, korvane::pointFeedOf(route->locationPointsArray()), folder)
             .ok();
}

void BM_ScreenExportToGpx(benchmark::State& state) {
  const SavedTrip& saved = savedTrip(state.range(0));
  korvane::bench::Passes paged, whole;
  for (auto _ : state) {
    paged.add(
        korvane::bench::inChild([&] { return exportFromScreen(saved, scratch().path(), false); }));
    state.PauseTiming();
    whole.add(
        korvane::bench::inChild([&] { return exportFromScreen(saved, scratch().path(), true); }));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  korvane::bench::reportPair(state, paged.median(), "whole_trip", whole.median());
}

void endToEnd(benchmark::internal::Benchmark* rows) {
  rows->Arg(100'000)->Arg(1'000'000)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

// The end-to-end rows fork first: nothing large may be in this process by then.
BENCHMARK(BM_GpxFileToGpx)->Apply(endToEnd);
BENCHMARK(BM_SavedTripToGpx)->Apply(endToEnd);
BENCHMARK(BM_ScreenExportToGpx)->Apply(endToEnd);
BENCHMARK(BM_ExportGPX)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportKML)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportCSV)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
