// One frame of the tablet's trip screen (820 x 1180 points at scale 2) while recording a
// 10,000-point trip: a location fix and a recorder tick applied as the trip screen applies them
// (the needle and speed label, the odometer, the data panel's route and location values, the
// user marker, the route line replaced), then the whole screen drawn: background, speedometer
// panel, data panel and map.
//
//   TripScreenFrame/<zoom>  the whole frame with the map at whole-trip zoom and at city zoom.
//                           Counters: ms_per_frame (target well under 16 at city zoom),
//                           ms_map (the same update and a render of the map alone) and
//                           map_share (ms_map over ms_per_frame).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "app/kit/image_keys.hpp"
#include "app/kit/kit_assets.hpp"
#include "app/modules/active_trip/pad/trip_data_view.hpp"
#include "app/modules/active_trip/pad/trip_speedometer_view.hpp"
#include "app/modules/module_scenes.hpp"
#include "app/services/analytics_logger.hpp"
#include "app/storage/app_user_settings.hpp"
#include "app/storage/defaults_storage.hpp"
#include "bench/city_drive.hpp"
#include "bench/wall_clock.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/maps/map_zoom.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tracking/route_map/route_map_view.hpp"
#include "tracking/units_provider.hpp"

namespace {

using korvane::bench::secondsOf;

constexpr double kTabletScale = 2;
constexpr std::size_t kTabletRoutePoints = 10'000;
constexpr platform::Rect kTabletScreen = platform::Rect::make(0, 0, 820, 1180);
constexpr platform::Rect kSpeedometerArea = platform::Rect::make(20, 44, 380, 700);
constexpr platform::Rect kDataArea = platform::Rect::make(420, 44, 380, 700);
constexpr platform::Rect kMapArea = platform::Rect::make(20, 764, 780, 336);

class SilentLog final : public trellium::ILogWriter {
 public:
  void write(trellium::LogPriority, std::string_view) override {}
};

/// A tablet application with the app's scenes, settings in kilometres and virtual time.
struct TabletStage {
  TabletStage()
      : application(platform::Application::create(platform::DeviceProfile::tablet(), center)),
        folder("tablet-trip-bench") {
    korvane::registerModuleScenes();
    auto defaults = std::make_shared<korvane::DefaultsStorage>(
        std::make_shared<platform::UserDefaults>(folder.path() / "standard.json"));
    auto analytics = std::make_shared<korvane::AnalyticsLogger>(
        defaults, std::make_shared<platform::RecordingAnalyticsService>());
    settings = std::make_shared<korvane::AppUserSettings>(
        defaults, analytics, std::make_shared<SilentLog>(), platform::Locale("en_US"));
    settings->setSpeedUnitType(trellium::Units::km);
    units = std::make_shared<trellium::UnitsProvider>(settings, platform::Locale("en_US"));
  }
  platform::testing::TaskEnvironment env;
  platform::NotificationCenter center;
  std::shared_ptr<platform::Application> application;
  platform::files::ScratchDirectory folder;
  std::shared_ptr<korvane::AppUserSettings> settings;
  std::shared_ptr<trellium::UnitsProvider> units;
};

TabletStage& tabletStage() {
  static TabletStage shared;
  return shared;
}

const trellium::Route& tabletRoute() {
  static const auto made = korvane::bench::cityDrive(kTabletRoutePoints);
  return *made;
}

void BM_TripScreenFrame(benchmark::State& state) {
  const bool city = state.range(0) == 1;
  tabletStage();
  auto window = platform::Window::create(kTabletScreen);
  auto background = std::make_shared<platform::ImageView>(
      korvane::image(korvane::ImageKeys::backgroundWithGradientP));
  background->setFrame(kTabletScreen);
  auto panel = korvane::TripSpeedometerView::create(kSpeedometerArea);
  // No trip under way: the bench feeds speeds and distances itself.
  panel->setServices({.settings = tabletStage().settings, .unitsProvider = tabletStage().units});
  panel->configure(korvane::TripSpeedometerAppearance::fromSettings(*tabletStage().settings));
  auto data = korvane::TripDataView::create(kDataArea);
  data->setServices({.unitsProvider = tabletStage().units, .settings = tabletStage().settings});
  auto map = trellium::RouteMapView::create(kMapArea);
  map->setRouteMapType(trellium::RouteMapType::renderingRoute);
  map->setRouteLineWidth(trellium::RouteLineWidthType::basedOnMapRoads());
  map->setLocationImage(korvane::image(korvane::ImageKeys::icUserLocation));
  map->mapView()->setTileSource(nullptr);
  window->addSubviews({background, panel, data, map});
  window->layoutIfNeeded();

  const trellium::Route& route = tabletRoute();
  const auto& last = *route.locationPointsArray().back();
  map->updateRouteLine(route);
  const platform::MapRect bounds = map->mapView()->overlays().front()->boundingMapRect();
  const double zoomScale =
      city ? std::exp2(15 - 20)
           : std::min(kMapArea.width() / bounds.size.width, kMapArea.height() / bounds.size.height);
  platform::CoordinateRegion region = platform::regionForMapRect(
      platform::MapRect::make(0, 0, kMapArea.width() / zoomScale, kMapArea.height() / zoomScale));
  region.center = city ? last.coordinate() : platform::regionForMapRect(bounds).center;
  map->mapView()->setRegion(region);

  auto odometer = panel->analogSpeedometerView.lock()->odometerView.lock();
  auto applyTick = [&](int i) {
    const double speed = 5 + (i % 20);
    panel->update(speed);
    odometer->setDistance(route.additionalInfo().distance + i, korvane::Animated::yes);
    data->update(last);
    data->update(route);
    map->updateUserLocation(last);
    map->updateRouteLine(route);
  };
  double best = std::numeric_limits<double>::infinity();
  double bestMap = std::numeric_limits<double>::infinity();
  int i = 0;
  for (auto _ : state) {
    best = std::min(best, secondsOf([&] {
                      applyTick(i++);
                      benchmark::DoNotOptimize(platform::Renderer::render(*window, kTabletScale));
                    }));
    state.PauseTiming();
    bestMap = std::min(bestMap, secondsOf([&] {
                         map->updateRouteLine(route);
                         benchmark::DoNotOptimize(platform::Renderer::render(*map, kTabletScale));
                       }));
    state.ResumeTiming();
  }
  state.SetLabel(city ? "city" : "whole_trip");
  state.counters["ms_per_frame"] = best * 1e3;
  state.counters["ms_map"] = bestMap * 1e3;
  state.counters["map_share"] = bestMap / best;
}

}  // namespace

BENCHMARK(BM_TripScreenFrame)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->MinTime(1.0);
