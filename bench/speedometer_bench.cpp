// One frame of the phone's speedometer page (390 x 844 points at scale 3): a new speed for the
// needle and markers, an odometer update and a render of the page to a surface, for the analog
// dial and for the digital readout with its glow; against the plainest frame of the same size,
// a bare Cairo fill of the surface.
//
//   BareFill        a 1170 x 2532 ARGB surface filled with one colour (the baseline)
//   AnalogFrame     setSpeed, setMarkers, setDistance and a render of the analog speedometer
//   DigitalFrame    speedText, setDistance and a render of the digital speedometer
//
// Counters: ms_per_frame, and x_bare_fill: the best frame over the best bare fill. The goal is
// well under 16 ms a frame on one core.

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>

#include "app/modules/speedometer/analog_speedometer_view.hpp"
#include "app/modules/speedometer/digital_speedometer_view.hpp"
#include "bench/phone_stage.hpp"
#include "platform/ui/renderer.hpp"

namespace {

constexpr double kScale = 3;
constexpr platform::Rect kPage = platform::Rect::make(0, 0, 390, 844);

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double bareFillSeconds() {
  const auto start = std::chrono::steady_clock::now();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1170, 2532);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.07, 0.07, 0.08);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return seconds(start);
}

/// Runs `frame` per iteration beside a bare fill, and reports both counters.
template <typename Frame>
void measure(benchmark::State& state, Frame frame) {
  double best = std::numeric_limits<double>::max();
  double bestFill = std::numeric_limits<double>::max();
  int i = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    frame(i++);
    best = std::min(best, seconds(start));
    state.PauseTiming();
    bestFill = std::min(bestFill, bareFillSeconds());
    state.ResumeTiming();
  }
  state.counters["ms_per_frame"] = best * 1000;
  state.counters["x_bare_fill"] = best / bestFill;
}

void BareFill(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(bareFillSeconds());
}
BENCHMARK(BareFill)->Unit(benchmark::kMillisecond);

void AnalogFrame(benchmark::State& state) {
  auto& stage = korvane::bench::phoneStage();
  auto view = korvane::AnalogSpeedometerView::create(kPage, stage.screenEnvironment.idiom);
  view->setUnitsProvider(stage.units);
  view->configure(
      {.maxScaleValue = 240, .unitText = "km/h", .showsSpeed = true, .showsOdometer = true});
  auto dial = view->scaleView.lock();
  auto odometer = view->odometerView.lock();
  measure(state, [&](int i) {
    const double speed = 10 + (i % 50);  // metres per second
    dial->setSpeed(speed);
    dial->setMarkers(speed * 1.5, speed * 0.7);
    view->setSpeedText(dial->maxScaleValue, speed);
    odometer->setDistance(1000.0 + i * 13, korvane::Animated::yes);
    benchmark::DoNotOptimize(platform::Renderer::render(*view, kScale));
  });
}
BENCHMARK(AnalogFrame)->Unit(benchmark::kMillisecond);

void DigitalFrame(benchmark::State& state) {
  auto& stage = korvane::bench::phoneStage();
  auto view = korvane::DigitalSpeedometerView::create(kPage, stage.screenEnvironment.idiom);
  view->setUnitsProvider(stage.units);
  view->configure({.unitText = "km/h", .showsDecimalPoint = true, .showsOdometer = true});
  auto label = view->speedValueLabel.lock();
  auto odometer = view->odometerView.lock();
  measure(state, [&](int i) {
    view->lastSpeedValue = 10 + (i % 50);
    label->setAttributedText(view->speedText(view->lastSpeedValue));
    odometer->setDistance(1000.0 + i * 13, korvane::Animated::yes);
    benchmark::DoNotOptimize(platform::Renderer::render(*view, kScale));
  });
}
BENCHMARK(DigitalFrame)->Unit(benchmark::kMillisecond);

}  // namespace
