// Cost of a route's statistics over a long recording, against the plainest way to do the one
// expensive part of the job: summing the step distances.
//
//   BareLoop        sum of metersBetweenMapPoints over consecutive points (the baseline)
//   GeodesicLoop    the same sum with GeographicLib's geodesic for every step
//   FullComputation RouteAdditionalInfo over the whole list (what setPoints does)
//   IncrementalAppend  the list appended point by point to a Route (what a recording does)
//
// Counters: ns_per_point, and x_bare_loop / x_geodesic_loop, the best time of one pass
// divided by the best time of one pass of each loop (the bare loop runs beside every pass, so
// a busy machine slows both alike). The full computation should stay under 2x the bare loop.

#include <benchmark/benchmark.h>

#include <GeographicLib/Geodesic.hpp>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "bench/wall_clock.hpp"
#include "platform/maps/map_point.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"
#include "tracking/route_additional_info.hpp"

namespace {

using trellium::LocationPoint;
using trellium::LocationPointPtr;

constexpr std::size_t kPoints = 1'000'000;

// A drive of a million fixes a second apart: 5 to 30 m steps on a wandering heading, hills
// up and down, every point moving (so every step is measured, as in the loops).
const std::vector<LocationPointPtr>& track() {
  static const std::vector<LocationPointPtr> points = [] {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> turn(-0.2, 0.2);    // radians per step
    std::uniform_real_distribution<double> stepLength(5, 30);  // metres
    std::uniform_real_distribution<double> climb(-0.8, 0.8);   // metres per step
    std::vector<LocationPointPtr> result;
    result.reserve(kPoints);
    double latitude = 47.0;
    double longitude = 8.0;
    double heading = 0.3;
    double altitude = 400;
    for (std::size_t i = 0; i < kPoints; ++i) {
      heading += turn(random);
      const double meters = stepLength(random);
      latitude += meters * std::cos(heading) / 111'320.0;
      longitude +=
          meters * std::sin(heading) / (111'320.0 * std::cos(latitude * std::numbers::pi / 180));
      altitude += climb(random);
      result.push_back(std::make_shared<LocationPoint>(
          trellium::PointType::moving(), static_cast<double>(i), 4, 5, meters, altitude,
          platform::Coordinate2D{latitude, longitude}, heading));
    }
    return result;
  }();
  return points;
}

// The plainest loop over the same distances: each point projected once, each step measured
// with the same distance function as the statistics.
double bareLoop(const std::vector<LocationPointPtr>& points) {
  double meters = 0;
  platform::MapPoint previous = platform::mapPointForCoordinate(points.front()->coordinate());
  for (std::size_t i = 1; i < points.size(); ++i) {
    const platform::MapPoint current = platform::mapPointForCoordinate(points[i]->coordinate());
    meters += platform::metersBetweenMapPoints(current, previous);
    previous = current;
  }
  return meters;
}

double geodesicLoop(const std::vector<LocationPointPtr>& points) {
  const GeographicLib::Geodesic& geodesic = GeographicLib::Geodesic::WGS84();
  double meters = 0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const platform::Coordinate2D a = points[i - 1]->coordinate();
    const platform::Coordinate2D b = points[i]->coordinate();
    double step = 0;
    geodesic.Inverse(a.latitude, a.longitude, b.latitude, b.longitude, step);
    meters += step;
  }
  return meters;
}

using korvane::bench::secondsOf;

// The geodesic loop takes most of a second a pass: measured once per program run.
double geodesicLoopSeconds() {
  static const double seconds = [] {
    double best = std::numeric_limits<double>::infinity();
    for (int i = 0; i < 2; ++i) {
      best = std::min(best, secondsOf([] { benchmark::DoNotOptimize(geodesicLoop(track())); }));
    }
    return best;
  }();
  return seconds;
}

// Runs `pass` once per benchmark iteration with a pass of the bare loop beside it, so that
// both see the same machine load, and reports the best pass of each.
template <typename F>
void measure(benchmark::State& state, F&& pass) {
  const auto& points = track();
  double best = std::numeric_limits<double>::infinity();
  double bestBare = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    best = std::min(best, pass(points));
    state.PauseTiming();
    bestBare = std::min(bestBare, secondsOf([&] { benchmark::DoNotOptimize(bareLoop(points)); }));
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPoints));
  state.counters["ns_per_point"] = best * 1e9 / kPoints;
  state.counters["x_bare_loop"] = best / bestBare;
  state.counters["x_geodesic_loop"] = best / geodesicLoopSeconds();
}

void BM_BareLoop(benchmark::State& state) {
  measure(state, [](const std::vector<LocationPointPtr>& points) {
    return secondsOf([&] { benchmark::DoNotOptimize(bareLoop(points)); });
  });
}

void BM_GeodesicLoop(benchmark::State& state) {
  measure(state, [](const std::vector<LocationPointPtr>& points) {
    return secondsOf([&] { benchmark::DoNotOptimize(geodesicLoop(points)); });
  });
}

void BM_FullComputation(benchmark::State& state) {
  const trellium::LocationPointCalculator calculator;
  measure(state, [&](const std::vector<LocationPointPtr>& points) {
    return secondsOf([&] {
      trellium::RouteAdditionalInfo info(points, calculator);
      benchmark::DoNotOptimize(info);
    });
  });
}

void BM_IncrementalAppend(benchmark::State& state) {
  measure(state, [](const std::vector<LocationPointPtr>& points) {
    trellium::Route route(std::make_shared<trellium::LocationPointCalculator>(),
                          trellium::RouteAdditionalInfo(),
                          std::make_shared<trellium::RouteTimeInfo>(), {}, 0);
    const double seconds = secondsOf([&] {
      route.setPoints({points.front()});
      for (std::size_t i = 1; i < points.size(); ++i) route.append(points[i]);
    });
    benchmark::DoNotOptimize(route.additionalInfo());
    return seconds;  // the route's teardown is not part of the appends
  });
}

BENCHMARK(BM_BareLoop)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_GeodesicLoop)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_FullComputation)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_IncrementalAppend)->Unit(benchmark::kMillisecond)->MinTime(1.0);

}  // namespace
