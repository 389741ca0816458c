// Cost of one location fix through the tracker (point, modifiers, filter, buffer, delegate),
// against the plainest part of the job: building the point from the fix.
//
//   PointAlone             make_shared<LocationPoint>(fix) per fix (the baseline)
//   Pipeline               SmartLocationVozudor::handle with the app's configuration, no logger
//   PipelineWithLogger     the same with a writer that drops lines (stops log a description)
//   ManagerAndPipeline     LocationManager delivering to the tracker, as the platform does
//
// Each pass plays kFixes fixes of a drive (one in ten a stop). Counters: ns_per_fix, and
// x_point_alone, the best pass divided by the best pass of the baseline run beside it.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <string_view>
#include <vector>

#include "bench/wall_clock.hpp"
#include "platform/foundation/fatal_error.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/location/testing/scripted_location_source.hpp"
#include "tracking/smart_location_vozudor.hpp"
#include "tracking/standard_vozudor_configuration.hpp"

namespace {

using trellium::LocationPoint;
using trellium::LocationPointPtr;

constexpr std::size_t kFixes = 100'000;

// One delivery per second of a drive: 5 to 30 m/s, every tenth fix standing still, accuracies
// wandering by less than a metre (no accuracy jumps).
const std::vector<std::vector<platform::Location>>& deliveries() {
  static const std::vector<std::vector<platform::Location>> all = [] {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> speed(5, 30);       // m/s
    std::uniform_real_distribution<double> wobble(-0.4, 0.4);  // metres
    std::vector<std::vector<platform::Location>> result;
    result.reserve(kFixes);
    double latitude = 47.0;
    for (std::size_t i = 0; i < kFixes; ++i) {
      platform::Location fix;
      fix.timestamp = platform::Date{700000000.0 + static_cast<double>(i)};
      fix.speed = i % 10 == 9 ? 0.0 : speed(random);
      latitude += fix.speed / 111'320.0;
      fix.coordinate = {latitude, 8.0};
      fix.altitude = 400 + wobble(random);
      fix.horizontalAccuracy = 5 + wobble(random);
      fix.verticalAccuracy = 8 + wobble(random);
      fix.course = 0;
      result.push_back({fix});
    }
    return result;
  }();
  return all;
}

struct DroppingLog final : trellium::ILogWriter {
  void write(trellium::LogPriority, std::string_view message) override {
    benchmark::DoNotOptimize(message.size());
  }
};

struct CountingDelegate final : trellium::SmartLocationVozudorDelegate {
  std::size_t points = 0;
  void didUpdate(const LocationPointPtr& point) override {
    ++points;
    benchmark::DoNotOptimize(point.get());
  }
  void didChange(trellium::LocationAccess) override {}
  void didFailWith(const platform::LocationError&) override {}
};

/// A manager over an idle scripted source, authorised and updating.
struct Stack {
  platform::RunLoop loop;
  std::shared_ptr<platform::LocationManager> manager;
  std::shared_ptr<trellium::SmartLocationVozudor> tracker;
  std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();

  explicit Stack(std::shared_ptr<trellium::ILogWriter> log) {
    platform::markCurrentThreadAsMain();  // the manager and the tracker live on the main thread
    manager =
        platform::LocationManager::create(platform::ScriptedLocationSource::create(loop),
                                          {platform::AuthorizationStatus::authorizedAlways, true});
    tracker = trellium::SmartLocationVozudor::create(
        trellium::makeStandardVozudorConfiguration(std::move(log)), manager);
    tracker->setDelegate(delegate);
    manager->startUpdatingLocation();
  }
};

using korvane::bench::secondsOf;

double pointAlonePass() {
  return secondsOf([] {
    for (const auto& delivery : deliveries()) {
      auto point = std::make_shared<LocationPoint>(delivery.front());
      benchmark::DoNotOptimize(point.get());
    }
  });
}

// Runs `pass` once per iteration with a baseline pass beside it (same machine load) and
// reports the best of each.
template <typename F>
void measure(benchmark::State& state, F&& pass) {
  double best = std::numeric_limits<double>::infinity();
  double bestBaseline = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    best = std::min(best, pass());
    state.PauseTiming();
    bestBaseline = std::min(bestBaseline, pointAlonePass());
    state.ResumeTiming();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kFixes));
  state.counters["ns_per_fix"] = best * 1e9 / kFixes;
  state.counters["x_point_alone"] = best / bestBaseline;
}

void BM_PointAlone(benchmark::State& state) {
  measure(state, pointAlonePass);
}

void BM_Pipeline(benchmark::State& state) {
  measure(state, [] {
    Stack stack(nullptr);
    return secondsOf([&] {
      for (const auto& delivery : deliveries()) stack.tracker->handle(delivery);
    });
  });
}

void BM_PipelineWithLogger(benchmark::State& state) {
  measure(state, [] {
    Stack stack(std::make_shared<DroppingLog>());
    return secondsOf([&] {
      for (const auto& delivery : deliveries()) stack.tracker->handle(delivery);
    });
  });
}

void BM_ManagerAndPipeline(benchmark::State& state) {
  measure(state, [] {
    Stack stack(nullptr);
    const double seconds = secondsOf([&] {
      for (const auto& delivery : deliveries()) stack.manager->sourceDidDeliver(delivery);
    });
    if (stack.delegate->points != kFixes) platform::fatalError("the manager dropped fixes");
    return seconds;
  });
}

BENCHMARK(BM_PointAlone)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_Pipeline)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_PipelineWithLogger)->Unit(benchmark::kMillisecond)->MinTime(0.5);
BENCHMARK(BM_ManagerAndPipeline)->Unit(benchmark::kMillisecond)->MinTime(0.5);

}  // namespace
