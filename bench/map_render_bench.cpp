// What drawing maps costs, against the plainest way to draw the same lines.
//
//   GradientTile/<zoom>   one 256-point tile of a 10,000-point route at screen scale 3, drawn by
//                         the route line's renderer, at whole-trip, city and street zoom; beside
//                         each pass the floor: the segments the renderer strokes (the same
//                         reach past the tile, the same short ones skipped, no line across a
//                         pause) as one solid-colour Cairo path with the same stroke. Counters
//                         (medians): us_per_tile, segments, x_solid_path.
//   LiveMapFrame/<zoom>   a phone frame (390 x 844 points at scale 3): the route line replaced
//                         as on a recorder tick (a polyline of all points), then the whole view
//                         drawn: background, every visible tile of the line, the markers.
//                         Counter: ms_per_frame (target well under 16 at city zoom).
//   PreviewJob/<device>/<points>  one saved trip's map picture end to end on one thread: the
//                         dark snapshot base, the speed line (every segment, no culling), the
//                         flags, the PNG and its two atomic writes; phone (358 x 120 points at
//                         scale 3) and tablet (567 x 316.73 at scale 2), 10,000 and 36,000
//                         points, and the phone's at 1,000,000. Beside each job the floor: the
//                         segments the job strokes (the same short ones skipped, no line across a
//                         pause) as one solid path with the job's stroke on a filled canvas of the
//                         same size, encoded once. Counters (medians): ms_per_job (target under 200
//                         at 36,000 points on a phone), x_solid_path, peak_rss_mb (the process's
//                         peak so far).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <numeric>
#include <vector>

#include "app/services/map_image_generator.hpp"
#include "app/services/map_preview_renderer.hpp"
#include "app/services/route_previews_helper.hpp"
#include "bench/city_drive.hpp"
#include "bench/wall_clock.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/graphics/png_encoder.hpp"
#include "platform/maps/map_point.hpp"
#include "platform/maps/map_tile_source.hpp"
#include "platform/maps/map_viewport.hpp"
#include "platform/maps/map_zoom.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tracking/location_point_calculator.hpp"
#include "tracking/route.hpp"
#include "tracking/route_map/gradident_polyline_renderer.hpp"
#include "tracking/route_map/route_line_gradient.hpp"
#include "tracking/route_map/route_map_view.hpp"

namespace {

constexpr std::size_t kRoutePoints = 10'000;
constexpr double kScreenScale = 3;
const std::vector<platform::Color> kSpeedColors{
    platform::Color::rgb(0x2E, 0x7D, 0x32), platform::Color::rgb(0x9E, 0x9D, 0x24),
    platform::Color::rgb(0xF9, 0xA8, 0x25), platform::Color::rgb(0xEF, 0x6C, 0x00),
    platform::Color::rgb(0xC6, 0x28, 0x28)};

const trellium::Route& route() {
  static const std::shared_ptr<trellium::Route> made = korvane::bench::cityDrive(kRoutePoints);
  return *made;
}

std::shared_ptr<trellium::GradientPolyline> lineOf(const trellium::Route& r) {
  auto line = std::make_shared<trellium::GradientPolyline>(r.locationPointsArray(), kSpeedColors,
                                                           trellium::RouteDisplayType::speed);
  line->minValue = r.additionalInfo().minSpeed;
  line->maxValue = r.additionalInfo().maxSpeed;
  line->lineWidthType = trellium::RouteLineWidthType::basedOnMapRoads();
  return line;
}

// Zoom scales: the whole trip in a phone's width, a city (level 15), a street (level 17).
double zoomScaleFor(int which) {
  if (which == 1) return std::exp2(15 - 20);
  if (which == 2) return std::exp2(17 - 20);
  const platform::MapRect box = lineOf(route())->boundingMapRect();
  return 390 / std::max(box.size.width, box.size.height * 390 / 844);
}

const char* zoomName(int which) {
  static const char* names[] = {"whole_trip", "city", "street"};
  return names[which];
}

// The 256-point tile at `zoomScale` holding the most points: the busiest one.
platform::MapRect busiestTile(const trellium::GradientPolyline& line, double zoomScale) {
  const double side = platform::kMapTileSize / zoomScale;
  std::map<std::pair<long, long>, int> counts;
  for (const platform::MapPoint& p : line.points()) {
    ++counts[{static_cast<long>(std::floor(p.x / side)),
              static_cast<long>(std::floor(p.y / side))}];
  }
  const auto best =
      std::max_element(counts.begin(), counts.end(),
                       [](const auto& a, const auto& b) { return a.second < b.second; });
  return platform::MapRect::make(best->first.first * side, best->first.second * side, side, side);
}

// Adds to `path` the segments of `run` (indices into the line) that the route line's drawers
// stroke: a segment shorter than they draw is skipped the same way, and the one into the end of a
// pause leaves its gap. `lengthScale` turns the points' distances into device pixels;
// `lineWidth` is the stroke's width in device pixels.
template <class PointAt, class TypeAt>
void addSolidRun(platform::Path& path, const std::vector<std::size_t>& run, const PointAt& pointAt,
                 const TypeAt& typeAt, double lengthScale, double lineWidth) {
  platform::Point start = pointAt(run.front());
  path.moveTo(start);
  for (std::size_t k = 1; k < run.size(); ++k) {
    const platform::Point end = pointAt(run[k]);
    const trellium::PointType type = typeAt(run[k]);
    const double length = std::hypot(end.x - start.x, end.y - start.y) * lengthScale;
    if (trellium::segmentSkips(length, lineWidth, type, k + 1 == run.size())) continue;
    if (type.isEndPause()) {
      path.moveTo(end);
    } else {
      path.lineTo(end);
    }
    start = end;
  }
}

platform::StrokeStyle solidStroke(double width) {
  platform::StrokeStyle style;
  style.lineWidth = width;
  style.lineCap = platform::LineCap::round;
  style.lineJoin = platform::LineJoin::round;
  return style;
}

// The floor: the segments the tile's renderer strokes (those within a line's width of the tile,
// the same ones skipped) as one path in one colour, same width, same transform, same clip.
void strokeSolid(const trellium::GradientPolyline& line, platform::PolylineRenderer& renderer,
                 const platform::MapRect& tile, double zoomScale) {
  platform::ImageContext canvas(platform::Size{256, 256}, kScreenScale);
  platform::GraphicsContext& context = canvas.context();
  const platform::Point corner = renderer.pointForMapPoint(tile.origin);
  context.scale(zoomScale, zoomScale);
  context.translate(-corner.x, -corner.y);
  context.clip(renderer.rectForMapRect(tile));
  const double width = line.lineWidthType->mapWidth(zoomScale);
  const auto pointAt = [&](std::size_t i) { return renderer.pointForMapPoint(line.points()[i]); };
  const auto typeAt = [&](std::size_t i) { return line.pointType(i); };
  platform::Path path;
  for (const auto& run : trellium::visibleRuns(line.points(), tile.insetBy(-width, -width))) {
    addSolidRun(path, run, pointAt, typeAt, trellium::pixelsPerUnit(context),
                width * trellium::pixelsPerUnit(context));
  }
  context.stroke(path, kSpeedColors.front(), solidStroke(width));
  benchmark::DoNotOptimize(canvas.makeImage());
}

using korvane::bench::medianOf;
using korvane::bench::secondsOf;

void BM_GradientTile(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  const double zoomScale = zoomScaleFor(which);
  const auto line = lineOf(route());
  trellium::GradidentPolylineRenderer renderer(line);
  const platform::MapRect tile = busiestTile(*line, zoomScale);
  const double width = line->lineWidthType->mapWidth(zoomScale);
  std::size_t segments = 0;
  for (const auto& run : trellium::visibleRuns(line->points(), tile.insetBy(-width, -width))) {
    segments += run.size() - 1;
  }
  std::vector<double> tiles;
  std::vector<double> solids;
  for (auto _ : state) {
    tiles.push_back(secondsOf([&] {
      benchmark::DoNotOptimize(
          platform::renderOverlayTile(renderer, tile, zoomScale, kScreenScale));
    }));
    state.PauseTiming();
    solids.push_back(secondsOf([&] { strokeSolid(*line, renderer, tile, zoomScale); }));
    state.ResumeTiming();
  }
  state.SetLabel(zoomName(which));
  state.counters["us_per_tile"] = medianOf(tiles) * 1e6;
  state.counters["segments"] = static_cast<double>(segments);
  state.counters["x_solid_path"] = medianOf(tiles) / medianOf(solids);
}

struct DroppingPreviewLog final : trellium::ILogWriter {
  void write(trellium::LogPriority, std::string_view message) override {
    benchmark::DoNotOptimize(message.size());
  }
};

// The floor of a preview: a filled canvas, the points as one solid path through the same
// framing, the PNG.
void solidPreview(const trellium::Route& r, platform::Size size, double scale) {
  const platform::MapViewport viewport =
      platform::fitRegion(korvane::MapImageGenerator::routeRegion(r.additionalInfo()), size);
  platform::ImageContext canvas(size, scale, platform::ImageContext::Opacity::opaque);
  platform::GraphicsContext& context = canvas.context();
  context.fillRect(platform::Rect{{0, 0}, size}, platform::Color::rgb(0x2C, 0x2C, 0x2E));
  const auto& points = r.locationPointsArray();
  std::vector<std::size_t> every(points.size());
  std::iota(every.begin(), every.end(), std::size_t{0});
  const auto pointAt = [&](std::size_t i) {
    return viewport.pointForMapPoint(platform::mapPointForCoordinate(points[i]->coordinate()));
  };
  const auto typeAt = [&](std::size_t i) { return points[i]->pointType(); };
  platform::Path path;
  if (!every.empty()) {
    addSolidRun(path, every, pointAt, typeAt, scale,
                korvane::MapImageGenerator::kLineWidth * scale);
  }
  context.stroke(path, kSpeedColors.back(), solidStroke(korvane::MapImageGenerator::kLineWidth));
  benchmark::DoNotOptimize(platform::encodePNG(canvas.makeImage()->surface()));
}

double peakResidentMegabytes() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024;  // kilobytes on Linux
}

void BM_PreviewJob(benchmark::State& state) {
  const bool tablet = state.range(0) == 1;
  const auto count = static_cast<std::size_t>(state.range(1));
  platform::testing::TaskEnvironment environment;
  const double scale = tablet ? 2 : 3;
  const platform::Size size = korvane::RoutePreviewsHelper::previewSize(
      !tablet, tablet ? platform::Size{834, 1194} : platform::Size{390, 844});
  // Every stage on this thread, one after the other.
  const korvane::MapImageGenerator::Queue here = [](std::function<void()> task) { task(); };
  auto generator = std::make_shared<const korvane::MapImageGenerator>(
      scale, nullptr, korvane::MapImageGenerator::Queues{here, here, here});
  platform::files::ScratchDirectory folder("preview-bench");
  korvane::RoutePreviewsHelper helper(std::make_shared<DroppingPreviewLog>(),
                                      std::make_shared<korvane::MapPreviewRenderer>(generator),
                                      {folder.path() / "private", folder.path() / "shared"}, size,
                                      scale);
  helper.createFoldersIfNeeded();
  const std::shared_ptr<trellium::Route> drive = korvane::bench::cityDrive(count);
  bool saved = true;
  std::vector<double> jobs;
  std::vector<double> solids;
  for (auto _ : state) {
    jobs.push_back(secondsOf([&] {
      helper.renderAndSaveImage(
          drive, [&](korvane::StoredPreviewResult result) { saved = saved && result.ok(); });
    }));
    state.PauseTiming();
    solids.push_back(secondsOf([&] { solidPreview(*drive, size, scale); }));
    state.ResumeTiming();
  }
  if (!saved) state.SkipWithError("a preview was not saved");
  state.SetLabel(tablet ? "tablet" : "phone");
  const double job = korvane::bench::medianOf(std::move(jobs));
  state.counters["ms_per_job"] = job * 1e3;
  state.counters["x_solid_path"] = job / korvane::bench::medianOf(std::move(solids));
  state.counters["peak_rss_mb"] = peakResidentMegabytes();
}

void BM_LiveMapFrame(benchmark::State& state) {
  const int which = static_cast<int>(state.range(0));
  platform::testing::TaskEnvironment environment;
  const platform::Size phone{390, 844};
  auto window = platform::Window::create(platform::Rect{{0, 0}, phone});
  auto view = trellium::RouteMapView::create(platform::Rect{{0, 0}, phone});
  window->addSubview(view);
  view->setRouteMapType(trellium::RouteMapType::renderingRoute);
  view->setRouteLineWidth(trellium::RouteLineWidthType::basedOnMapRoads());
  view->setGradientColors(kSpeedColors);
  view->setStartImage(platform::Image::blank(48, 48, kScreenScale));
  view->setLocationImage(platform::Image::blank(60, 60, kScreenScale));
  view->mapView()->setTileSource(nullptr);
  const trellium::Route& r = route();
  view->updateUserLocation(*r.locationPointsArray().back());
  const double zoomScale = zoomScaleFor(which);
  const platform::Coordinate2D center =
      which == 0 ? platform::regionForMapRect(lineOf(r)->boundingMapRect()).center
                 : r.locationPointsArray().back()->coordinate();
  const platform::MapRect shown =
      platform::MapRect::make(0, 0, phone.width / zoomScale, phone.height / zoomScale);
  platform::CoordinateRegion region = platform::regionForMapRect(shown);
  region.center = center;
  view->mapView()->setRegion(region);
  double best = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    best = std::min(best, secondsOf([&] {
                      view->updateRouteLine(r);
                      benchmark::DoNotOptimize(platform::Renderer::render(*view, kScreenScale));
                    }));
  }
  state.SetLabel(zoomName(which));
  state.counters["ms_per_frame"] = best * 1e3;
}

BENCHMARK(BM_GradientTile)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond)->MinTime(0.5);
BENCHMARK(BM_LiveMapFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_PreviewJob)
    ->ArgsProduct({{0, 1}, {10'000, 36'000}})
    ->Args({0, 1'000'000})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

}  // namespace
