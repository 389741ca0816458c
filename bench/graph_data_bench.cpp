// Cost of a trip graph's entries: RouteGraphDataGenerator::generate on long trips, against the
// floor of a plain loop over the same points reading each one's timestamp and speed.
//
//   Generate/<n>/<shape>/<entries>  generate(speed) of an n-point trip (one point a second,
//                                   a pause every 3000 points, stops of 60 s; shape 0: a
//                                   smooth series, 1: a noisy sawtooth) to 1000 or 50 entries
//
// Counters: x_plain_loop (median generate over the median plain loop, run beside each pass;
// target: within 30x), ms (median generate; target: under 20 ms at 100,000 points on one core), and
// entries (the count that came out, which must stay min(entries, n) for any optimisation).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "app/services/graph_data/route_graph_data_generator.hpp"
#include "bench/wall_clock.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route_additional_info.hpp"
#include "tracking/route_time_info.hpp"

namespace {

using trellium::LocationPoint;
using trellium::LocationPointPtr;
using trellium::PointType;

using korvane::bench::secondsOf;

class KilometresSettings final : public trellium::IUnitsSettings {
 public:
  trellium::Units speedUnitType() const override { return trellium::Units::km; }
};

/// A seeded trip: a point a second, a 120 s pause every 3000 points, a 60 s stop every 1000.
trellium::RoutePtr trip(std::size_t n, int shape) {
  std::mt19937 random(static_cast<unsigned>(n * 2 + shape));
  std::normal_distribution<double> noise(0, 0.4);
  std::vector<LocationPointPtr> points;
  points.reserve(n);
  double t = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double s = static_cast<double>(i);
    double speed = shape == 0 ? 16 + 8 * std::sin(s / 300) + 3 * std::sin(s / 47)
                              : static_cast<double>(i % 120) / 6 + noise(random);
    if (i % 1000 < 60) speed = 0;
    PointType type = PointType::moving();
    if (i > 0 && i % 3000 == 0) {
      t += 120;
      type = PointType::endPause();
    } else if (i % 3000 == 2999) {
      type = PointType::startPause();
    }
    points.push_back(std::make_shared<LocationPoint>(
        type, t, 3, 5, std::max(0.0, speed), 400 + 20 * std::sin(s / 900),
        platform::Coordinate2D{47 + s * 1e-6, 8 + s * 1e-6}, 0));
    t += 1;
  }
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  trellium::RouteAdditionalInfo info(points, *calculator);
  return std::make_shared<trellium::Route>(
      calculator, info, std::make_shared<trellium::RouteTimeInfo>(0, t - 120 * (n / 3000), 0),
      std::move(points), 0);
}

double plainLoop(const trellium::Route& route) {
  double sum = 0;
  for (const auto& point : route.locationPointsArray()) sum += point->timestamp() + point->speed();
  return sum;
}

void BM_Generate(benchmark::State& state) {
  const auto route =
      trip(static_cast<std::size_t>(state.range(0)), static_cast<int>(state.range(1)));
  const korvane::RouteGraphDataGenerator generator(
      route, static_cast<std::size_t>(state.range(2)),
      std::make_shared<trellium::UnitsProvider>(std::make_shared<KilometresSettings>()));
  std::vector<double> generates;
  std::vector<double> plains;
  std::size_t entries = 0;
  for (auto _ : state) {
    generates.push_back(
        secondsOf([&] { entries = generator.generate(generator.speedValueFunction()).size(); }));
    state.PauseTiming();
    plains.push_back(secondsOf([&] { benchmark::DoNotOptimize(plainLoop(*route)); }));
    state.ResumeTiming();
  }
  const double median = korvane::bench::medianOf(std::move(generates));
  state.counters["x_plain_loop"] = median / korvane::bench::medianOf(std::move(plains));
  state.counters["ms"] = median * 1000;
  state.counters["entries"] = static_cast<double>(entries);
}

BENCHMARK(BM_Generate)
    ->ArgsProduct({{10000, 36000, 100000, 1000000}, {0, 1}, {1000}})
    ->Args({100000, 0, 50})
    ->Args({100000, 1, 50})
    ->Unit(benchmark::kMillisecond);

}  // namespace
