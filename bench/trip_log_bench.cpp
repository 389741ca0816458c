// The trip log over a store of N saved trips with their preview pictures (N = 100, 1,000 and
// 10,000), on the phone (390 x 844 points at scale 3), in one run:
//
//   BareHeaderRead/N   a bare SQLite SELECT of the trips' header rows into structs (median): the
//                      floor of reading the list
//   Appearance/N       the screen coming into view again, a tab switch back to the log with
//                      nothing changed meanwhile (median). Counters: ms, x_bare (over the bare
//                      read of the same N) and cells (the cells alive afterwards: the same
//                      whatever N is)
//   FollowRename/N     one trip renamed through the service and the log following it: the rows
//                      made again from the service's list, the layout, and the cells for the
//                      first screen configured (median). Counters: ms, x_bare
//   DrawVisible/N      one full render of the phone window with the trip log on screen (median),
//                      against the bare anchor: the same visible previews painted at the same
//                      places into a surface of the window's pixels with Cairo alone (x_bare)
//   ScrollScreen/N     a scroll step by one screen: the scroll, cells recycled, dequeued and
//                      configured for the rows coming into view, then a render of the window.
//                      Counters: ms_step (median), ms_worst, ms_layout (the step less its
//                      render), x_bare (over the bare anchor of the same frame), ms_between (the
//                      previews decoded ahead between steps, on a background thread in the app),
//                      mb_cache_peak
//   PreviewMemory      the preview cache of 1,000 trips at its peak over a scroll top to bottom
//                      and back, a screen a step: mb_cache_peak against every picture decoded
//                      (mb_decoded_all, x_smaller) and every PNG's bytes (mb_png_all, what the
//                      cache held when it kept the bytes), its mb_budget; kb_per_png and
//                      ms_per_decode (a file read and decoded)
//
// Opening a saved trip of N points (N = 10,000, 36,000, 100,000 and 1,000,000; a second apart,
// seeded, with stops and pauses), as the phone's map-and-graphs screen does it on the main thread:
//
//   BarePointsRead/N   a bare SQLite SELECT of the trip's point rows into structs (median): the
//                      floor. The store's own statement (its columns, its order along the
//                      (routeInfo, timestamp) index) on one connection kept open and mapping the
//                      file, as the store's are; checked to give the store's points in its order
//   OpenRead/N         the store's read of the trip with its points (ExtendedRoute)
//   OpenShowRoute/N    the route on the map (line, flags, fitted region) and its first render
//   OpenGraph/N        the view model configured, the first graph configuration and its render
//   OpenTotal/N        the three steps in a row. Counters: ms, x_bare (over the bare read)
//   PickerDrag         one step of the picker over a 1,000-entry graph: highlight, marker move,
//                      the point described on the coordinates path, the point marker moved and
//                      the map drawn again. Counter: ms
//
// Files go to $KORVANE_BENCH_DIR when set (e.g. /dev/shm), else the system's temporary folder.

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/modules/saved_trip/map_control_view.hpp"
#include "app/modules/saved_trip/picker_graph_view.hpp"
#include "app/modules/saved_trip/saved_trip_map_updates.hpp"
#include "app/modules/saved_trip/trip_map_and_graphs_view_model.hpp"
#include "app/modules/trip_log/trip_log_view_controller.hpp"
#include "app/services/route_previews_helper.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/core_data_storage.hpp"
#include "app/storage/interupeted_session_migration.hpp"
#include "app/storage/points_count_migration.hpp"
#include "app/storage/saved_routes_service.hpp"
#include "app/storage/tracking_data_model.hpp"
#include "bench/phone_stage.hpp"
#include "bench/wall_clock.hpp"
#include "platform/foundation/files.hpp"
#include "platform/ui/navigation_controller.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/window.hpp"
#include "tracking/location_point_calculator.hpp"

namespace {

namespace files = platform::files;
using korvane::bench::secondsOf;

constexpr double kScale = 3;
constexpr platform::Rect kPhoneWindow = platform::Rect::make(0, 0, 390, 844);
constexpr double kFirstTrip = 800'000'000;  // seconds since 2001
// Distinct pictures linked under the trips' names: encoding one per trip would make building
// the 10,000-trip store the longest part of the run, and the cache cannot tell.
constexpr int kPictureVariants = 16;

class NoAnalytics final : public korvane::ISavedRoutesAnalytics {
 public:
  void logRouteDeleted(const trellium::Route&) override {}
  void setStatistics(const trellium::RoutesStatistics&) override {}
};

/// Never asked: the store's trips come with their pictures already written.
class NoRenderer final : public korvane::IRoutePreviewRenderer {
 public:
  void render(const trellium::RoutePtr&, platform::Size, Completion completion) override {
    completion(korvane::RoutePreviewError{"not drawn in the benchmark"});
  }
};

std::filesystem::path benchFolder() {
  const char* base = std::getenv("KORVANE_BENCH_DIR");
  return base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
}

void runInline(std::function<void()> work) {
  work();
}

/// A map-like preview: a pale ground with a street grid and a winding route, as many distinct
/// pixels as a real picture has, so that its PNG is not trivially small.
std::string previewPNG(int variant, platform::Size points) {
  const int width = static_cast<int>(points.width * kScale);
  const int height = static_cast<int>(points.height * kScale);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.93, 0.92, 0.88);
  cairo_paint(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (int street = 0; street < 40; ++street) {
    const double x = std::fmod(street * 53.0 + variant * 17.0, width);
    cairo_set_line_width(cr, 2 + street % 5);
    cairo_move_to(cr, x, 0);
    cairo_line_to(cr, x + 40 * std::sin(street + variant), height);
    const double y = std::fmod(street * 29.0 + variant * 11.0, height);
    cairo_move_to(cr, 0, y);
    cairo_line_to(cr, width, y + 30 * std::cos(street * 0.7));
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0.1, 0.45, 0.95);
  cairo_set_line_width(cr, 9);
  for (int step = 0; step <= 200; ++step) {
    const double t = step / 200.0;
    const double x = width * (0.05 + 0.9 * t);
    const double y = height * (0.5 + 0.35 * std::sin(t * (6 + variant) + variant));
    step == 0 ? cairo_move_to(cr, x, y) : cairo_line_to(cr, x, y);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);
  auto image = platform::Image::adopt(surface, kScale);
  return image ? image->encodePNG() : std::string();
}

trellium::RoutePtr header(int index) {
  const double creation = kFirstTrip + index * 3600.0;
  const double distance = 5000 + (index % 37) * 900;
  auto route = std::make_shared<trellium::Route>(
      std::make_shared<trellium::LocationPointCalculator>(),
      trellium::RouteAdditionalInfo(distance, 8.0, 8.2, 50.0, 50.1, 0, 25 + index % 9, 11.5,
                                    90 + index % 13, 240, 310, 290),
      std::make_shared<trellium::RouteTimeInfo>(0, 1800 + index % 600, 120),
      std::vector<trellium::LocationPointPtr>{}, creation);
  return route;
}

/// The store file in `folder` that holds `table`.
std::filesystem::path storeFileWith(const std::filesystem::path& folder, const std::string& table) {
  for (const auto& entry : files::list(folder)) {
    if (entry.extension() != ".sqlite") continue;
    sqlite3* db = nullptr;
    sqlite3_open_v2(entry.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* probe = nullptr;
    const std::string query = "SELECT 1 FROM sqlite_master WHERE name = '" + table + "'";
    sqlite3_prepare_v2(db, query.c_str(), -1, &probe, nullptr);
    const bool found = probe && sqlite3_step(probe) == SQLITE_ROW;
    sqlite3_finalize(probe);
    sqlite3_close(db);
    if (found) return entry;
  }
  return {};
}

/// N saved trips in a store with their pictures, the saved-routes service over them, and the
/// trip log on screen in the phone window.
class TripLogStore {
 public:
  explicit TripLogStore(int trips)
      : trips_(trips), folder_(benchFolder() / "korvane-trip-log-bench") {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    korvane::bench::PhoneStage& shared = korvane::bench::phoneStage();
    auto model = korvane::TrackingDataModel::make(
        {std::make_shared<korvane::InterupetedSessionMigration>(nullptr, nullptr, nullptr),
         std::make_shared<korvane::PointsCountMigration>()});
    provider_ = korvane::CoreDataProvider::create(nullptr, folder_, model, nullptr);
    provider_->performContainerLoading(korvane::ContatinerLoadingConfig{});
    points_ = std::make_shared<korvane::PointRepository>(provider_, "RoutePoint");
    storage_ = std::make_shared<korvane::CoreDataStorage>(
        provider_, std::make_shared<korvane::RouteRepository>(provider_, "RouteInfo"), points_,
        std::make_shared<korvane::DeletedRouteRepository>(provider_), nullptr);
    storage_->saveTogether([&] {
      for (int i = 0; i < trips; ++i) storage_->saveRoute(*header(i));
    });
    provider_->waitUntilWritesFinished();

    const auto size = korvane::RoutePreviewsHelper::previewSize(true, kPhoneWindow.size);
    helper_ = std::make_shared<korvane::RoutePreviewsHelper>(
        nullptr, std::make_shared<NoRenderer>(),
        korvane::RoutePreviewsHelper::Folders{folder_ / "private", folder_ / "shared"}, size,
        kScale, runInline);
    helper_->createFoldersIfNeeded();
    // Each variant written once and linked under the names of its trips: 10,000 copies would
    // take 1.3 GB of the temporary folder.
    const std::filesystem::path variants = folder_ / "variants";
    std::filesystem::create_directories(variants);
    for (int v = 0; v < kPictureVariants; ++v) {
      files::writeAtomically(variants / std::to_string(v), previewPNG(v, size));
    }
    for (int i = 0; i < trips; ++i) {
      std::filesystem::create_hard_link(
          variants / std::to_string(i % kPictureVariants),
          helper_->previewFolders().privateFolder /
              korvane::RoutePreviewsHelper::fileName(header(i)->routeID()));
    }

    service_ = korvane::SavedRoutesService::create(storage_, provider_, helper_,
                                                   std::make_shared<NoAnalytics>(), nullptr,
                                                   shared.env.runLoop(), runInline);
    service_->reloadRoutes();
    shared.env.runUntilIdle();

    screen_ = korvane::TripLogViewController::make(
        {service_, provider_, shared.units, shared.screenEnvironment}, {}, {}, {}, {});
    window_ = platform::Window::create(kPhoneWindow);
    window_->setRootViewController(std::make_shared<platform::NavigationController>(screen_));
    window_->makeKeyAndVisible();
    settle();
  }
  ~TripLogStore() {
    window_.reset();
    screen_.reset();
    service_.reset();
    provider_->waitUntilWritesFinished();
    storage_.reset();
    points_.reset();
    provider_.reset();
    std::filesystem::remove_all(folder_);
  }

  void settle() {
    korvane::bench::phoneStage().env.runUntilIdle();
    window_->layoutIfNeeded();
  }

  /// The appearance path, as a tab switch back to the log runs it.
  void appear() {
    screen_->viewWillAppear(false);
    settle();
  }

  /// Renames the newest trip through the service, as the saved-trip screen does.
  void renameNewest(const std::string& name) {
    auto renamed = header(trips_ - 1);
    renamed->setName(name);
    service_->update(renamed);
  }

  /// Scrolls one screen down and lays the window out: the main thread's part of a scroll step.
  /// What the step queued for later (previews decoded ahead) waits for settle(). At the end,
  /// true; there it first goes back to the top when `wrap`.
  bool scrollOneScreen(bool wrap = true) {
    auto& log = *screen_->collectionView;
    const double page = log.bounds().height();
    const bool atEnd = log.contentOffset().y + page >= log.contentSize().height;
    if (atEnd && !wrap) return true;
    const double y = atEnd ? 0 : log.contentOffset().y + page;
    log.setContentOffset(log.clampedOffset({log.contentOffset().x, y}));
    window_->layoutIfNeeded();
    return atEnd;
  }

  /// Scrolls one screen up and lays the window out; true once at the top.
  bool scrollOneScreenUp() {
    auto& log = *screen_->collectionView;
    const platform::Point before = log.contentOffset();
    log.setContentOffset(log.clampedOffset({before.x, before.y - log.bounds().height()}));
    window_->layoutIfNeeded();
    return log.contentOffset().y == before.y;
  }

  /// The previews of the visible cards with their frames in the window, as drawn.
  std::vector<std::pair<korvane::PreviewImage, platform::Rect>> visiblePreviews() const {
    std::vector<std::pair<korvane::PreviewImage, platform::Rect>> shown;
    for (const auto& cell : screen_->collectionView->visibleCells()) {
      auto card = std::dynamic_pointer_cast<korvane::TripLogCollectionCell>(cell);
      auto preview = card ? card->mapImageView.lock() : nullptr;
      if (!preview || !preview->image()) continue;
      shown.emplace_back(preview->image(), preview->convert(preview->bounds(), nullptr));
    }
    return shown;
  }

  /// The header rows read with a bare program: the same rows our store reads, into structs.
  std::size_t bareHeaderRead() const {
    struct Row {
      sqlite3_int64 identifier;
      double creationTime;
      std::string name;
      double values[12];
    };
    std::vector<Row> rows;
    sqlite3* db = nullptr;
    sqlite3_open_v2(storeFile().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM \"RouteInfo\"", -1, &select, nullptr);
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
      Row row{};
      row.identifier = sqlite3_column_int64(select, 0);
      row.creationTime = sqlite3_column_double(select, 1);
      if (auto* text = sqlite3_column_text(select, 2))
        row.name = reinterpret_cast<const char*>(text);
      for (int c = 3; c < std::min(columns, 15); ++c)
        row.values[c - 3] = sqlite3_column_double(select, c);
      rows.push_back(std::move(row));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return rows.size();
  }

  std::size_t cells() const { return screen_->collectionView->cellCount(); }
  platform::Window& window() { return *window_; }
  korvane::SavedRoutesService& service() { return *service_; }
  const korvane::RoutePreviewsHelper& helper() const { return *helper_; }

 private:
  std::filesystem::path storeFile() const { return storeFileWith(folder_, "RouteInfo"); }

  int trips_;
  std::filesystem::path folder_;
  std::shared_ptr<korvane::CoreDataProvider> provider_;
  std::shared_ptr<korvane::PointRepository> points_;
  std::shared_ptr<korvane::CoreDataStorage> storage_;
  std::shared_ptr<korvane::RoutePreviewsHelper> helper_;
  std::shared_ptr<korvane::SavedRoutesService> service_;
  std::shared_ptr<korvane::TripLogViewController> screen_;
  std::shared_ptr<platform::Window> window_;
};

/// One store at a time: the one of the benchmark running, made again when N changes.
TripLogStore& storeOf(int trips) {
  // What the store reaches in static storage is made before it, so that it outlives the store
  // when the program ends.
  static std::unique_ptr<TripLogStore> store = [] {
    korvane::bench::phoneStage();
    return std::unique_ptr<TripLogStore>();
  }();
  static int storeTrips = -1;
  if (storeTrips != trips) {
    store.reset();
    store = std::make_unique<TripLogStore>(trips);
    storeTrips = trips;
  }
  return *store;
}

// The median bare read per N, set by BareHeaderRead, which runs first.
std::map<int, double> bareReadSeconds;

void BareHeaderRead(benchmark::State& state) {
  const int trips = static_cast<int>(state.range(0));
  TripLogStore& store = storeOf(trips);
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(secondsOf([&] { benchmark::DoNotOptimize(store.bareHeaderRead()); }));
  }
  const double median = korvane::bench::medianOf(std::move(times));
  bareReadSeconds[trips] = median;
  state.counters["ms"] = median * 1000;
  state.counters["rows"] = static_cast<double>(store.bareHeaderRead());
}

/// Runs `step` per iteration; the counters say its median time and its ratio to the bare read
/// of the same store.
void timeLogStep(benchmark::State& state, const std::function<void(TripLogStore&)>& step) {
  const int trips = static_cast<int>(state.range(0));
  TripLogStore& store = storeOf(trips);
  std::vector<double> times;
  for (auto _ : state) times.push_back(secondsOf([&] { step(store); }));
  const double median = korvane::bench::medianOf(std::move(times));
  state.counters["ms"] = median * 1000;
  if (bareReadSeconds.contains(trips)) state.counters["x_bare"] = median / bareReadSeconds[trips];
  state.counters["cells"] = static_cast<double>(store.cells());
}

void Appearance(benchmark::State& state) {
  timeLogStep(state, [](TripLogStore& store) { store.appear(); });
}

void FollowRename(benchmark::State& state) {
  int renames = 0;
  timeLogStep(state, [&renames](TripLogStore& store) {
    store.renameNewest("Renamed " + std::to_string(++renames));
    store.settle();
  });
}

/// The bare anchor of a frame: the same previews painted at the same places into a surface of
/// the window's pixels, with Cairo and nothing else.
double bareDrawSeconds(const std::vector<std::pair<korvane::PreviewImage, platform::Rect>>& shown,
                       platform::Size window) {
  // One surface for every frame, as the window keeps its frame's pixels.
  static cairo_surface_t* const surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(window.width * kScale),
                                 static_cast<int>(window.height * kScale));
  return secondsOf([&] {
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    // In pixels: the previews are decoded at the window's scale, so each is a plain copy.
    for (const auto& [image, frame] : shown) {
      const double x = std::round(frame.minX() * kScale);
      const double y = std::round(frame.minY() * kScale);
      cairo_rectangle(cr, x, y, std::round(frame.width() * kScale),
                      std::round(frame.height() * kScale));
      cairo_set_source_surface(cr, image->surface(), x, y);
      cairo_fill(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  });
}

void DrawVisible(benchmark::State& state) {
  TripLogStore& store = storeOf(static_cast<int>(state.range(0)));
  std::vector<double> frames;
  std::vector<double> bare;
  for (auto _ : state) {
    // The whole window painted, not only what changed since the last frame.
    frames.push_back(secondsOf([&] {
      benchmark::DoNotOptimize(
          platform::Renderer::render(static_cast<platform::View&>(store.window()), kScale));
    }));
    bare.push_back(bareDrawSeconds(store.visiblePreviews(), kPhoneWindow.size));
  }
  const double frame = korvane::bench::medianOf(frames);
  state.counters["ms_per_frame"] = frame * 1000;
  state.counters["ms_bare"] = korvane::bench::medianOf(bare) * 1000;
  state.counters["x_bare"] = frame / korvane::bench::medianOf(bare);
}

// One step: the scroll, the layout with the cells it recycles, dequeues and configures, and the
// window's render -- the main thread's frame. The previews decoded ahead run between steps
// (ms_between: on a background thread in the app, on this thread here) and are not in the step.
void ScrollScreen(benchmark::State& state) {
  TripLogStore& store = storeOf(static_cast<int>(state.range(0)));
  std::vector<double> steps;
  std::vector<double> layouts;
  std::vector<double> between;
  std::vector<double> bare;
  std::size_t cachePeak = 0;
  for (auto _ : state) {
    double layout = 0;
    steps.push_back(secondsOf([&] {
      layout = secondsOf([&] { store.scrollOneScreen(); });
      benchmark::DoNotOptimize(platform::Renderer::render(store.window()));
    }));
    layouts.push_back(layout);
    between.push_back(secondsOf([&] { store.settle(); }));
    bare.push_back(bareDrawSeconds(store.visiblePreviews(), kPhoneWindow.size));
    cachePeak = std::max(cachePeak, store.service().previewCache().residentBytes());
  }
  const double step = korvane::bench::medianOf(steps);
  state.counters["ms_step"] = step * 1000;
  state.counters["ms_worst"] = *std::max_element(steps.begin(), steps.end()) * 1000;
  state.counters["ms_layout"] = korvane::bench::medianOf(layouts) * 1000;
  state.counters["ms_between"] = korvane::bench::medianOf(between) * 1000;
  state.counters["ms_bare"] = korvane::bench::medianOf(bare) * 1000;
  state.counters["x_bare"] = step / korvane::bench::medianOf(bare);
  state.counters["mb_cache_peak"] = static_cast<double>(cachePeak) / 1e6;
  state.counters["cells"] = static_cast<double>(store.cells());
}

// The 1,000-trip list scrolled top to bottom and back to the top, a screen a step, the previews
// decoded ahead between steps: the cache at its peak against every picture decoded and against
// every PNG's bytes (what the cache held before it read files on demand).
void PreviewMemory(benchmark::State& state) {
  constexpr int kTrips = 1000;
  TripLogStore& store = storeOf(kTrips);
  std::size_t decodedAll = 0;
  std::size_t cachePeak = 0;
  std::size_t pngBytes = 0;
  double decodeSeconds = 0;
  for (auto _ : state) {
    std::vector<korvane::PreviewImage> decoded;
    decodeSeconds = secondsOf([&] {
      for (const auto& entry : files::list(store.helper().previewFolders().privateFolder)) {
        decoded.push_back(platform::Image::readPNG(entry, kScale));
      }
    });
    decodedAll = 0;
    pngBytes = 0;
    for (const auto& entry : files::list(store.helper().previewFolders().privateFolder)) {
      pngBytes += std::filesystem::file_size(entry);
    }
    for (const auto& image : decoded) {
      if (image)
        decodedAll += static_cast<std::size_t>(image->pixelWidth()) * image->pixelHeight() * 4;
    }
    decoded.clear();
    store.service().reloadRoutes();
    store.settle();
    auto step = [&](bool down) {
      const bool end = down ? store.scrollOneScreen(false) : store.scrollOneScreenUp();
      store.settle();
      cachePeak = std::max(cachePeak, store.service().previewCache().residentBytes());
      return end;
    };
    while (!step(true)) {
    }
    while (!step(false)) {
    }
  }
  state.counters["mb_decoded_all"] = static_cast<double>(decodedAll) / 1e6;
  state.counters["mb_png_all"] = static_cast<double>(pngBytes) / 1e6;
  state.counters["mb_cache_peak"] = static_cast<double>(cachePeak) / 1e6;
  state.counters["mb_budget"] =
      static_cast<double>(store.service().previewCache().byteBudget()) / 1e6;
  state.counters["x_smaller"] = static_cast<double>(decodedAll) / static_cast<double>(cachePeak);
  state.counters["ms_per_decode"] = decodeSeconds * 1000 / kTrips;
  state.counters["kb_per_png"] = static_cast<double>(pngBytes) / kTrips / 1e3;
  state.counters["decoded"] = static_cast<double>(store.service().previewCache().decodedCount());
}

// --- opening a saved trip ---

/// Kilometres, coordinates: what the graphs read of the settings.
class GraphBenchSettings final : public korvane::IMainSettings {
 public:
  trellium::Units speedUnitType() const override { return trellium::Units::km; }
  void setSpeedUnitType(trellium::Units) override {}
  korvane::SettingsAverageSpeedType averageSpeedType() const override {
    return korvane::SettingsAverageSpeedType::moving;
  }
  void setAverageSpeedType(korvane::SettingsAverageSpeedType) override {}
  korvane::SettingsLocationType locationType() const override {
    return korvane::SettingsLocationType::coordinates;
  }
  void setLocationType(korvane::SettingsLocationType) override {}
  korvane::OrientationLockType orientationLockType() const override {
    return korvane::OrientationLockType::auto_;
  }
  void setOrientationLockType(korvane::OrientationLockType) override {}
  bool isICloudSyncEnabled() const override { return false; }
  void setIsICloudSyncEnabled(bool) override {}
};

/// Never asked: the benchmark's settings name places by their coordinates.
class NoGeocoding final : public korvane::TripPointGeocoding {
 public:
  void geocode(platform::Coordinate2D, Completion completion) override { completion(std::nullopt); }
};

/// `count` points a second apart along a winding road, seeded: a stop of 60 s every 1,800 s and
/// a pause (its start and end points) every 5,400 s.
trellium::RoutePtr savedDrive(int count) {
  std::uint32_t seed = 20241215;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<double>(seed >> 8) / static_cast<double>(1u << 24);
  };
  std::vector<trellium::LocationPointPtr> points;
  points.reserve(static_cast<std::size_t>(count));
  double latitude = 47.3;
  double longitude = 8.5;
  double altitude = 400;
  for (int i = 0; i < count; ++i) {
    const bool stopped = i % 1800 >= 1740;
    trellium::PointType type =
        stopped ? trellium::PointType::stopping() : trellium::PointType::moving();
    if (i % 5400 == 5398) type = trellium::PointType::startPause();
    if (i % 5400 == 5399) type = trellium::PointType::endPause();
    const double speed = stopped ? 0 : 12 + 8 * next();
    latitude += stopped ? 0 : 8e-5 * std::sin(i / 900.0);
    longitude += stopped ? 0 : 1e-4 * std::cos(i / 700.0);
    altitude += (next() - 0.5) * 2;
    points.push_back(
        std::make_shared<trellium::LocationPoint>(type, kFirstTrip + i, 4, 5, speed, altitude,
                                                  platform::Coordinate2D{latitude, longitude}, 90));
  }
  auto calculator = std::make_shared<trellium::LocationPointCalculator>();
  trellium::RouteAdditionalInfo info(points, *calculator);
  return std::make_shared<trellium::Route>(
      calculator, info, std::make_shared<trellium::RouteTimeInfo>(0, count, count / 30.0),
      std::move(points), kFirstTrip);
}

/// A point row as a bare program keeps it: the store's eight columns, the timestamp first.
struct BarePoint {
  double values[8];
};

/// One saved trip of N points in a store, and the map-and-graphs screen's two halves.
class SavedTripStore {
 public:
  explicit SavedTripStore(int count) : folder_(benchFolder() / "korvane-saved-trip-bench") {
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
    korvane::bench::phoneStage();
    auto model = korvane::TrackingDataModel::make(
        {std::make_shared<korvane::InterupetedSessionMigration>(nullptr, nullptr, nullptr),
         std::make_shared<korvane::PointsCountMigration>()});
    provider_ = korvane::CoreDataProvider::create(nullptr, folder_, model, nullptr);
    provider_->performContainerLoading(korvane::ContatinerLoadingConfig{});
    auto points = std::make_shared<korvane::PointRepository>(provider_, "RoutePoint");
    storage_ = std::make_shared<korvane::CoreDataStorage>(
        provider_, std::make_shared<korvane::RouteRepository>(provider_, "RouteInfo"), points,
        std::make_shared<korvane::DeletedRouteRepository>(provider_), nullptr);
    const auto trip = savedDrive(count);
    identifier_ = trip->routeID();
    pointCount_ = trip->locationPointsArray().size();
    storage_->saveRoute(*trip);
    storage_->savePoints(trip->locationPointsArray(), identifier_);
    provider_->waitUntilWritesFinished();
    control_ = korvane::MapControlView::create(platform::Rect::make(0, 0, 390, 460));
    control_->layoutIfNeeded();
    picker_ = korvane::PickerGraphView::create(platform::Rect::make(0, 0, 358, 190));
    picker_->layoutIfNeeded();
    sqlite3_open_v2(storeFileWith(folder_, "RoutePoint").c_str(), &bareDatabase_,
                    SQLITE_OPEN_READONLY, nullptr);
    sqlite3_exec(bareDatabase_, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    sqlite3_prepare_v2(
        bareDatabase_,
        "SELECT \"timestamp\", \"pointType\", \"speed\", \"latitude\", "
        "\"longitude\", \"altitude\", \"horizontalAccuracy\", "
        "\"verticalAccuracy\" FROM \"main\".\"RoutePoint\" WHERE (\"routeInfo\" = ?) "
        "ORDER BY \"timestamp\" ASC, \"objectID\" ASC",
        -1, &bareSelect_, nullptr);
    sqlite3_bind_int64(bareSelect_, 1, static_cast<sqlite3_int64>(identifier_));
  }
  ~SavedTripStore() {
    sqlite3_finalize(bareSelect_);
    sqlite3_close(bareDatabase_);
    control_.reset();
    picker_.reset();
    provider_->waitUntilWritesFinished();
    storage_.reset();
    provider_.reset();
    std::filesystem::remove_all(folder_);
  }

  /// The trip's points as the store reads them, each row into a struct of eight doubles: what a
  /// bare program pays for the same rows. Its statement is the store's own (the same columns, in
  /// the order of the (routeInfo, timestamp) index the store walks, so no sort), on a connection
  /// kept open and mapping the file as the store's connections do. Its vector is made once at
  /// the trip's size, as the store's read makes its own.
  std::vector<BarePoint> barePoints() const {
    std::vector<BarePoint> rows;
    rows.reserve(pointCount_);
    while (sqlite3_step(bareSelect_) == SQLITE_ROW) {
      BarePoint row{};
      for (int c = 0; c < 8; ++c) row.values[c] = sqlite3_column_double(bareSelect_, c);
      rows.push_back(row);
    }
    sqlite3_reset(bareSelect_);
    return rows;
  }
  trellium::RoutePtr read() {
    return storage_->extendedRoute(identifier_, korvane::WithPoints::yes)->model();
  }
  void showRoute(const trellium::RoutePtr& route) {
    control_->showRoute(*route, korvane::TripMapAndGraphsGraphOption::speed);
    benchmark::DoNotOptimize(platform::Renderer::render(*control_, kScale));
  }
  void showGraph(const trellium::RoutePtr& route) {
    model_ = std::make_shared<korvane::TripMapAndGraphsViewModel>(
        std::make_shared<NoGeocoding>(), *korvane::bench::phoneStage().screenEnvironment.screen);
    model_->configure(route, korvane::bench::phoneStage().units, settings_);
    picker_->configure(model_->graphConfiguration());
    benchmark::DoNotOptimize(platform::Renderer::render(*picker_, kScale));
  }
  /// One step of the picker and what the screen does with the described point.
  void pickNext() {
    picker_->plusTapped();
    model_->describePoint(picker_->lastEntryIndex(), [this](const auto& point) {
      control_->mapView.lock()->showPointAnnotation(point.value, point.coordinate);
    });
    benchmark::DoNotOptimize(platform::Renderer::render(*control_, kScale));
    benchmark::DoNotOptimize(platform::Renderer::render(*picker_, kScale));
  }
  std::size_t entries() const { return model_ ? model_->graphSpeedValues().size() : 0; }

 private:
  std::filesystem::path folder_;
  std::shared_ptr<korvane::CoreDataProvider> provider_;
  std::shared_ptr<korvane::CoreDataStorage> storage_;
  std::uint64_t identifier_ = 0;
  std::size_t pointCount_ = 0;  // stored for the trip
  sqlite3* bareDatabase_ = nullptr;
  sqlite3_stmt* bareSelect_ = nullptr;
  std::shared_ptr<korvane::MapControlView> control_;
  std::shared_ptr<korvane::PickerGraphView> picker_;
  std::shared_ptr<korvane::TripMapAndGraphsViewModel> model_;
  std::shared_ptr<GraphBenchSettings> settings_ = std::make_shared<GraphBenchSettings>();
};

SavedTripStore& savedTripOf(int count) {
  static std::unique_ptr<SavedTripStore> store = [] {
    korvane::bench::phoneStage();
    return std::unique_ptr<SavedTripStore>();
  }();
  static int storeCount = -1;
  if (storeCount != count) {
    store.reset();
    store = std::make_unique<SavedTripStore>(count);
    storeCount = count;
  }
  return *store;
}

std::map<int, double> barePointsSeconds;

/// True when the bare read gives the store's points in the store's order.
bool readsAsTheStore(const std::vector<BarePoint>& rows, const trellium::Route& route) {
  const auto& points = route.locationPointsArray();
  if (rows.size() != points.size()) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].values[0] != points[i]->timestamp()) return false;
  }
  return true;
}

void BarePointsRead(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SavedTripStore& store = savedTripOf(count);
  const std::vector<BarePoint> rows = store.barePoints();
  if (!readsAsTheStore(rows, *store.read())) {
    state.SkipWithError("the bare read differs from the store's");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(secondsOf([&] { benchmark::DoNotOptimize(store.barePoints()); }));
  }
  const double median = korvane::bench::medianOf(std::move(times));
  barePointsSeconds[count] = median;
  state.counters["ms"] = median * 1000;
  state.counters["rows"] = static_cast<double>(rows.size());
}

/// Runs one step of opening per iteration; the counters say its median time and its ratio to the
/// bare read of the same trip.
void openStep(benchmark::State& state,
              const std::function<void(SavedTripStore&, const trellium::RoutePtr&)>& step) {
  const int count = static_cast<int>(state.range(0));
  SavedTripStore& store = savedTripOf(count);
  const auto route = store.read();
  std::vector<double> times;
  for (auto _ : state) times.push_back(secondsOf([&] { step(store, route); }));
  const double median = korvane::bench::medianOf(std::move(times));
  state.counters["ms"] = median * 1000;
  if (barePointsSeconds.contains(count)) {
    state.counters["x_bare"] = median / barePointsSeconds[count];
  }
}

void OpenRead(benchmark::State& state) {
  openStep(state, [](SavedTripStore& store, const trellium::RoutePtr&) {
    benchmark::DoNotOptimize(store.read());
  });
}
void OpenShowRoute(benchmark::State& state) {
  openStep(state,
           [](SavedTripStore& store, const trellium::RoutePtr& route) { store.showRoute(route); });
}
void OpenGraph(benchmark::State& state) {
  openStep(state,
           [](SavedTripStore& store, const trellium::RoutePtr& route) { store.showGraph(route); });
}
void OpenTotal(benchmark::State& state) {
  openStep(state, [](SavedTripStore& store, const trellium::RoutePtr&) {
    const auto route = store.read();
    store.showRoute(route);
    store.showGraph(route);
  });
}

void PickerDrag(benchmark::State& state) {
  SavedTripStore& store = savedTripOf(36000);
  store.showRoute(store.read());
  store.showGraph(store.read());
  std::vector<double> times;
  for (auto _ : state) times.push_back(secondsOf([&] { store.pickNext(); }));
  state.counters["ms"] = korvane::bench::medianOf(std::move(times)) * 1000;
  state.counters["entries"] = static_cast<double>(store.entries());
}

[[maybe_unused]] const bool savedTripRegistered = [] {
  for (int count : {10000, 36000, 100000, 1000000}) {
    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> perTrip[] = {{"BarePointsRead", BarePointsRead},
                                                   {"OpenRead", OpenRead},
                                                   {"OpenShowRoute", OpenShowRoute},
                                                   {"OpenGraph", OpenGraph},
                                                   {"OpenTotal", OpenTotal}};
    for (const auto& [name, run] : perTrip) {
      auto* bench =
          benchmark::RegisterBenchmark(name, run)->Arg(count)->Unit(benchmark::kMillisecond);
      // A median of at least five: the time-based count runs the longest trip once or twice.
      if (count >= 1000000) bench->Iterations(5);
    }
  }
  benchmark::RegisterBenchmark("PickerDrag", PickerDrag)->Unit(benchmark::kMillisecond);
  return true;
}();

// Per N, the bare read first (the floor of the appearance's ratio), then the trip log's work on
// the same store; the preview memory with the 1,000-trip store.
[[maybe_unused]] const bool registered = [] {
  for (int trips : {100, 1000, 10000}) {
    using Run = void (*)(benchmark::State&);
    const std::pair<const char*, Run> perStore[] = {{"BareHeaderRead", BareHeaderRead},
                                                    {"Appearance", Appearance},
                                                    {"FollowRename", FollowRename},
                                                    {"DrawVisible", DrawVisible},
                                                    {"ScrollScreen", ScrollScreen}};
    for (const auto& [name, run] : perStore) {
      auto* bench =
          benchmark::RegisterBenchmark(name, run)->Arg(trips)->Unit(benchmark::kMillisecond);
      // Medians of many steps: the first step, which decodes the first screens, would otherwise
      // use up the time alone.
      if (run == ScrollScreen) bench->MinTime(3);
    }
    if (trips == 1000) {
      benchmark::RegisterBenchmark("PreviewMemory", PreviewMemory)
          ->Iterations(1)
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
