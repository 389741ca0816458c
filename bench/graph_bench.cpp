// Cost of the trip graphs: reducing a long line to a chart's entries, drawing a chart frame,
// and picking an entry under a moving finger, each against the plainest way to do the job.
//
//   DouglasPeucker/<n>/<shape>  douglasPeuckerRetainedIndices to 1000 of n positions
//                               (shape 0: a smooth series, 1: a noisy sawtooth)
//   ChartFrame/<shape>          a LineChartView set up as the trip graph: data set and one
//                               render of 1000 entries into 390 x 350 points at scale 3 (the
//                               sawtooth is the worst case: Cairo's stroker pays for every spike)
//   HighlightPerPanEvent        highlightForTouch on that chart at a moving point
//
// Counters: x_plain_loop (median reduction time over the median time of a plain loop reading
// every position, run beside each pass), ns_per_n_log_n (should stay about level across the
// sizes: the reduction scales as n log n), x_bare_cairo (best frame over the best time of the
// same 1000 points stroked and filled as one Cairo path on a surface of the same size; target:
// a frame under 16 ms); the highlighter's time is the time per iteration (target: under 50 us).

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bench/wall_clock.hpp"
#include "platform/charts/data/douglas_peucker.hpp"
#include "platform/charts/view/line_chart_view.hpp"
#include "platform/ui/renderer.hpp"

namespace {

using platform::charts::ChartDataEntry;
using platform::charts::ChartPosition;

using korvane::bench::secondsOf;

// A speed series one value a second: smooth (slow waves) or a noisy sawtooth, seeded.
std::vector<ChartPosition> series(std::size_t n, int shape) {
  std::mt19937 random(static_cast<unsigned>(n * 2 + shape));
  std::normal_distribution<double> noise(0, 1.5);
  std::vector<ChartPosition> positions;
  positions.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double t = static_cast<double>(i);
    const double y = shape == 0 ? 60 + 30 * std::sin(t / 300) + 10 * std::sin(t / 47)
                                : static_cast<double>(i % 120) / 2 + noise(random);
    positions.push_back({t, y});
  }
  return positions;
}

double plainLoop(const std::vector<ChartPosition>& positions) {
  double sum = 0;
  for (const ChartPosition& p : positions) sum += p.x + p.y;
  return sum;
}

void BM_DouglasPeucker(benchmark::State& state) {
  const auto n = static_cast<std::size_t>(state.range(0));
  const auto positions = series(n, static_cast<int>(state.range(1)));
  std::vector<double> reductions;
  std::vector<double> plains;
  for (auto _ : state) {
    reductions.push_back(secondsOf([&] {
      benchmark::DoNotOptimize(platform::charts::douglasPeuckerRetainedIndices(positions, 1000));
    }));
    state.PauseTiming();
    plains.push_back(secondsOf([&] { benchmark::DoNotOptimize(plainLoop(positions)); }));
    state.ResumeTiming();
  }
  const double median = korvane::bench::medianOf(std::move(reductions));
  state.counters["x_plain_loop"] = median / korvane::bench::medianOf(std::move(plains));
  state.counters["ns_per_n_log_n"] = median * 1e9 / (static_cast<double>(n) * std::log2(n));
}
BENCHMARK(BM_DouglasPeucker)
    ->ArgsProduct({{10'000, 36'000, 100'000, 1'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

constexpr double kWidth = 390;   // points: the phone's picker graph
constexpr double kHeight = 350;  // points
constexpr double kScale = 3;

std::vector<ChartDataEntry> frameEntries(int shape) {
  std::vector<ChartDataEntry> entries;
  for (const ChartPosition& p :
       platform::charts::douglasPeuckerReduce(series(36'000, shape), 1000)) {
    entries.emplace_back(p.x, p.y);
  }
  return entries;
}

// A chart dressed as the trip graph: gradient fill, clear circles, both value axes, the border.
std::shared_ptr<platform::charts::LineChartView> graphLikeChart() {
  using namespace platform::charts;
  auto chart = std::make_shared<LineChartView>(platform::Rect::make(0, 0, kWidth, kHeight));
  chart->minOffset = 0;
  chart->drawBorders = true;
  chart->borderColor = platform::Color::gray(1, 0.14);
  for (const auto& axis : {chart->leftAxis(), chart->rightAxis()}) {
    axis->minWidth = axis->maxWidth = 37;
    axis->setAxisMinimum(0);
    axis->drawGridLinesBehindData = false;
  }
  chart->xAxis()->setAxisMinimum(0);
  chart->xAxis()->setAxisMaximum(36'000);
  return chart;
}

std::shared_ptr<platform::charts::LineChartData> graphLikeData(
    const std::vector<ChartDataEntry>& entries) {
  using namespace platform::charts;
  const platform::Color blue = platform::Color::rgb(80, 170, 255);
  auto set = std::make_shared<LineChartDataSet>(entries);
  set->drawValuesEnabled = false;
  set->lineWidth = 2;
  set->color = blue;
  set->drawFilledEnabled = true;
  set->fillAlpha = 1;
  set->fillGradient = ChartGradientFill{platform::GradientStops{{blue.withAlpha(0), blue}, {}}, 90};
  set->circleRadius = 6.5;
  set->drawCircleHoleEnabled = false;
  set->circleColors.assign(entries.size(), platform::Color::clear());
  set->axisDependency = AxisDependency::right;
  return std::make_shared<LineChartData>(std::vector{set});
}

// The floor: the same points, already in pixels, stroked and filled as one Cairo path.
double bareCairoFrame(const std::vector<platform::Point>& pixels) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_ARGB32, static_cast<int>(kWidth * kScale), static_cast<int>(kHeight * kScale));
  cairo_t* cr = cairo_create(surface);
  const double seconds = secondsOf([&] {
    cairo_scale(cr, kScale, kScale);
    cairo_move_to(cr, pixels.front().x, pixels.front().y);
    for (const auto& p : pixels) cairo_line_to(cr, p.x, p.y);
    cairo_set_source_rgba(cr, 0.3, 0.6, 1, 1);
    cairo_set_line_width(cr, 2);
    cairo_stroke_preserve(cr);
    cairo_line_to(cr, pixels.back().x, kHeight);
    cairo_line_to(cr, pixels.front().x, kHeight);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(surface);
  });
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  return seconds;
}

void BM_ChartFrame(benchmark::State& state) {
  const auto entries = frameEntries(static_cast<int>(state.range(0)));
  auto chart = graphLikeChart();
  chart->setData(graphLikeData(entries));
  std::vector<platform::Point> pixels;
  for (const auto& e : entries) {
    pixels.push_back(
        chart->transformer(platform::charts::AxisDependency::right)->pixelForValues(e.x, e.y));
  }
  double best = std::numeric_limits<double>::infinity();
  double bestBare = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    best = std::min(best, secondsOf([&] {
                      chart->setData(graphLikeData(entries));
                      benchmark::DoNotOptimize(platform::Renderer::render(*chart, kScale));
                    }));
    state.PauseTiming();
    bestBare = std::min(bestBare, bareCairoFrame(pixels));
    state.ResumeTiming();
  }
  state.counters["frame_ms"] = best * 1e3;
  state.counters["x_bare_cairo"] = best / bestBare;
}
BENCHMARK(BM_ChartFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HighlightPerPanEvent(benchmark::State& state) {
  auto chart = graphLikeChart();
  chart->setData(graphLikeData(frameEntries(1)));
  double x = 37;
  for (auto _ : state) {
    x = x > kWidth - 37 ? 37 : x + 0.7;
    benchmark::DoNotOptimize(chart->highlightForTouch(platform::Point{x, 150}));
  }
}
BENCHMARK(BM_HighlightPerPanEvent);

}  // namespace
