// What the share-a-trip picture costs when Share is tapped: it is drawn on the main thread.
//
//   SharePicture/<points>  the share screen of a trip of 1,000 or 100,000 points on a phone
//                          (scale 3), laid out and drawn once: the map view's whole tree (map,
//                          route line, flags, value panel, icon) drawn into 640 x 640 pixels,
//                          then encoded as PNG. Counter: ms, the median (target under 150 at
//                          100,000).
//   MapAlone/<points>      the floor: the same trip's route map view alone, the same size, drawn
//                          into 640 x 640 pixels. Counter: ms, the median.
// SharePicture also reports x_map_alone: its time over the floor's, measured in the same run.
// With KORVANE_BENCH_PICTURE set to a folder, SharePicture writes its picture there.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/kit/named_colors.hpp"
#include "app/modules/export/share_trip_view_controller.hpp"
#include "bench/city_drive.hpp"
#include "bench/phone_stage.hpp"
#include "bench/wall_clock.hpp"
#include "platform/graphics/image.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tracking/route_map/route_map_view.hpp"

namespace {

using korvane::bench::phoneStage;
using korvane::bench::secondsOf;

constexpr double kScale = 3;
constexpr double kSide = korvane::ShareTripViewController::kPicturePixels / kScale;  // points

/// A route map view as the share screen sets it up, alone, showing `route`.
std::shared_ptr<trellium::RouteMapView> mapAlone(const trellium::Route& route) {
  auto map = trellium::RouteMapView::create(platform::Rect::make(0, 0, kSide, kSide));
  map->setRouteMapType(trellium::RouteMapType::viewRoute);
  map->setMapType(platform::MapType::mutedStandard);
  map->setRouteLineWidth(
      trellium::RouteLineWidthType::fixed(korvane::ShareTripViewController::kRouteLineWidth));
  std::vector<platform::Color> colors;
  for (const auto& color : korvane::speedGradientColors()) colors.push_back(color.light);
  map->setGradientColors(std::move(colors));
  map->showRoute(route);
  map->layoutIfNeeded();
  return map;
}

double mapAloneSeconds(const trellium::Route& route) {
  auto map = mapAlone(route);
  return secondsOf([&] { benchmark::DoNotOptimize(platform::Renderer::render(*map, kScale)); });
}

void SharePicture(benchmark::State& state) {
  auto& stage = phoneStage();
  const auto route = korvane::bench::cityDrive(static_cast<std::size_t>(state.range(0)));
  auto screen = korvane::ShareTripViewController::make(
      {.unitsProvider = stage.units, .environment = stage.screenEnvironment}, route, [] {});
  auto window = platform::Window::create(platform::Rect::make(0, 0, 390, 844),
                                         stage.application->mainScreen());
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  stage.env.runUntilIdle();
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(secondsOf([&] {
      const auto picture = screen->renderPicture();
      benchmark::DoNotOptimize(picture->encodePNG());
    }));
  }
  const double perPicture = korvane::bench::medianOf(std::move(times));
  // To look at what is measured: KORVANE_BENCH_PICTURE=<folder> keeps each size's picture.
  if (const char* folder = std::getenv("KORVANE_BENCH_PICTURE")) {
    std::ofstream(
        std::filesystem::path(folder) / ("share-" + std::to_string(state.range(0)) + ".png"),
        std::ios::binary)
        << screen->renderPicture()->encodePNG();
  }
  state.counters["ms"] = perPicture * 1000;
  state.counters["x_map_alone"] = perPicture / mapAloneSeconds(*route);
}

void MapAlone(benchmark::State& state) {
  phoneStage();
  const auto route = korvane::bench::cityDrive(static_cast<std::size_t>(state.range(0)));
  auto map = mapAlone(*route);
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(
        secondsOf([&] { benchmark::DoNotOptimize(platform::Renderer::render(*map, kScale)); }));
  }
  state.counters["ms"] = korvane::bench::medianOf(std::move(times)) * 1000;
}

BENCHMARK(SharePicture)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(MapAlone)->Arg(1'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
