// A frame of the phone's main screen while a trip is recorded, as the host draws it, and the
// screenshot the host writes of it.
//
// The whole app is launched on the phone profile (window, tabs, the trip screen on its
// speedometer page) over a replay of the sample drive, and the recording is started. A frame is
// one second of virtual time (a fix through the pipeline and the recorder, the trip's values and
// the speedometer updated), then the window rendered, which repaints only what changed.
//
//   MainScreenFrame   ms_per_frame: the median render of the window after a second; x_full_paint:
//                     over a paint of the same screen from nothing (the baseline); the goal is a
//                     median frame of 8 ms or less. ms_app_second: the second's work before it.
//   ScreenshotEncode/<encoder>  the frame (1170 x 2532 pixels) encoded as PNG and written, as a
//                     screenshot: 0 by a fresh encoder each frame (its 9 MB buffers touched
//                     anew), 1 by one encoder kept across frames, as encodePNG keeps one per
//                     thread. x_raw_write: over writing its raw pixels (the goal: 30 ms or less)
//   ScreenshotDeflate/<codec>  the frame's rows, up-filtered as the encoder writes them, compressed
//                     alone: 0 libdeflate at the encoder's level, 1 zlib's fastest level (the
//                     baseline), medians of alternating passes. Counters: ms_deflate, KiB,
//                     x_zlib_fastest (time over zlib's, same run).

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/external_action.hpp"
#include "app/startup/app_coordinator.hpp"
#include "app/startup/app_delegate.hpp"
#include "app/startup/injected_values.hpp"
#include "app/storage/core_data_provider.hpp"
#include "app/storage/defaults_storage.hpp"
#include "bench/wall_clock.hpp"
#include "platform/analytics/testing/recording_analytics_service.hpp"
#include "platform/foundation/files.hpp"
#include "platform/foundation/resources.hpp"
#include "platform/foundation/testing/task_environment.hpp"
#include "platform/graphics/png_encoder.hpp"
#include "platform/location/gpx_replay_source.hpp"
#include "platform/location/location_manager.hpp"
#include "platform/ui/application.hpp"
#include "platform/ui/renderer.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace {

using korvane::bench::medianOf;
using korvane::bench::secondsOf;

/// The app launched on a phone, recording the sample drive one fix a virtual second.
struct RecordingApp {
  RecordingApp() {
    auto defaults = std::make_shared<platform::UserDefaults>(scratch.path() /
                                                             "Library/Preferences/standard.json");
    korvane::DefaultsStorage stored(defaults);
    stored.setIsPrivacyPolicyConsent(true);
    stored.setDontShowHUDAlertAgain(true);
    auto environment =
        std::make_shared<korvane::ShellEnvironment>(platform::Sandbox(scratch.path()));
    environment->standardDefaults = defaults;
    environment->analytics = std::make_shared<platform::RecordingAnalyticsService>();
    environment->locationManager = platform::LocationManager::create(
        platform::makeGpxReplaySource(platform::resourcePath("samples/sample_drive.gpx"),
                                      env.runLoop()),
        {platform::AuthorizationStatus::authorizedAlways, true});
    korvane::AppDelegate::registerWith(environment);
    application->launch(korvane::AppDelegate::kName, {});
    delegate = std::dynamic_pointer_cast<korvane::AppDelegate>(application->delegate());
    settle();
    delegate->appCoordinator()->handle(korvane::ExternalAction::startRecording);
    settle();
  }
  ~RecordingApp() {
    korvane::registeredAs<korvane::CoreDataProvider>(korvane::InjectedValues::databaseProvider)
        ->waitUntilWritesFinished();
    delegate.reset();
    application.reset();
    env.runLoop().discardAll();
  }

  void settle() {
    env.runUntilIdle();
    env.advance(1);
    env.runUntilIdle();
  }
  platform::Window& window() { return *delegate->window(); }

  platform::testing::TaskEnvironment env;
  platform::files::ScratchDirectory scratch{"korvane-render-bench"};
  std::shared_ptr<platform::Application> application =
      platform::Application::create(platform::DeviceProfile::phone());
  std::shared_ptr<korvane::AppDelegate> delegate;
};

void BM_MainScreenFrame(benchmark::State& state) {
  RecordingApp app;
  platform::Renderer::render(app.window());  // the window's first frame, painted whole
  std::vector<double> seconds;
  std::vector<double> frames;
  std::vector<double> fullPaints;
  for (auto _ : state) {
    state.PauseTiming();
    seconds.push_back(secondsOf([&] { app.settle(); }));
    state.ResumeTiming();
    frames.push_back(
        secondsOf([&] { benchmark::DoNotOptimize(platform::Renderer::render(app.window())); }));
    state.PauseTiming();
    auto& root = *app.window().rootViewController()->view();
    fullPaints.push_back(secondsOf([&] {
      benchmark::DoNotOptimize(platform::Renderer::render(root, app.window().screen()->scale()));
    }));
    state.ResumeTiming();
  }
  state.counters["ms_per_frame"] = medianOf(frames) * 1000;
  state.counters["ms_full_paint"] = medianOf(fullPaints) * 1000;
  state.counters["x_full_paint"] = medianOf(frames) / medianOf(fullPaints);
  state.counters["ms_app_second"] = medianOf(seconds) * 1000;
}

void BM_ScreenshotEncode(benchmark::State& state) {
  RecordingApp app;
  app.settle();
  const auto frame = platform::Renderer::render(app.window());
  const auto png = app.scratch.path() / "frame.png";
  const auto raw = app.scratch.path() / "frame.raw";
  const bool keepsEncoder = state.range(0) == 1;
  platform::PngEncoder kept;
  std::vector<double> encodes;
  std::vector<double> rawWrites;
  for (auto _ : state) {
    encodes.push_back(secondsOf([&] {
      std::optional<platform::PngEncoder> fresh;
      platform::PngEncoder& encoder = keepsEncoder ? kept : fresh.emplace();
      const std::string bytes = encoder.encode(frame->surface());
      if (!(std::ofstream(png, std::ios::binary) << bytes)) {
        state.SkipWithError("the screenshot could not be written");
      }
    }));
    state.PauseTiming();
    rawWrites.push_back(secondsOf([&] {
      cairo_surface_t* pixels = frame->surface();
      cairo_surface_flush(pixels);
      FILE* file = std::fopen(raw.c_str(), "wb");
      std::fwrite(cairo_image_surface_get_data(pixels), 1,
                  static_cast<std::size_t>(cairo_image_surface_get_stride(pixels)) *
                      static_cast<std::size_t>(frame->pixelHeight()),
                  file);
      std::fclose(file);
    }));
    state.ResumeTiming();
  }
  state.SetLabel(keepsEncoder ? "encoder kept" : "fresh encoder");
  state.counters["ms_encode"] = medianOf(encodes) * 1000;
  state.counters["png_KiB"] = static_cast<double>(std::filesystem::file_size(png)) / 1024;
  state.counters["x_raw_write"] = medianOf(encodes) / medianOf(rawWrites);
}

// The rows of an opaque frame as the encoder hands them to the compressor: a filter byte, then
// each pixel's RGB minus the one above it.
std::vector<unsigned char> upFilteredRows(cairo_surface_t* pixels) {
  cairo_surface_flush(pixels);
  const int width = cairo_image_surface_get_width(pixels);
  const int height = cairo_image_surface_get_height(pixels);
  const int stride = cairo_image_surface_get_stride(pixels);
  const unsigned char* data = cairo_image_surface_get_data(pixels);
  std::vector<unsigned char> rows;
  rows.reserve(static_cast<std::size_t>(height) * (static_cast<std::size_t>(width) * 3 + 1));
  for (int y = 0; y < height; ++y) {
    rows.push_back(2);  // "up"
    for (int x = 0; x < width; ++x) {
      std::uint32_t pixel = 0;
      std::uint32_t above = 0;
      std::memcpy(&pixel, data + static_cast<std::ptrdiff_t>(y) * stride + x * 4, 4);
      if (y > 0) std::memcpy(&above, data + static_cast<std::ptrdiff_t>(y - 1) * stride + x * 4, 4);
      for (int shift : {16, 8, 0}) {
        rows.push_back(static_cast<unsigned char>((pixel >> shift) - (above >> shift)));
      }
    }
  }
  return rows;
}

void BM_ScreenshotDeflate(benchmark::State& state) {
  RecordingApp app;
  app.settle();
  const auto frame = platform::Renderer::render(app.window());
  const std::vector<unsigned char> rows = upFilteredRows(frame->surface());
  libdeflate_compressor* compressor = libdeflate_alloc_compressor(platform::kPngCompressionLevel);
  std::vector<unsigned char> out(libdeflate_zlib_compress_bound(compressor, rows.size()));
  const bool zlibFastest = state.range(0) == 1;
  std::vector<double> times;
  std::vector<double> baseline;
  std::size_t size = 0;
  const auto viaZlib = [&] {
    uLongf written = out.size();
    compress2(out.data(), &written, rows.data(), rows.size(), 1);
    return static_cast<std::size_t>(written);
  };
  const auto viaLibdeflate = [&] {
    return libdeflate_zlib_compress(compressor, rows.data(), rows.size(), out.data(), out.size());
  };
  for (auto _ : state) {
    times.push_back(secondsOf([&] { size = zlibFastest ? viaZlib() : viaLibdeflate(); }));
    state.PauseTiming();
    baseline.push_back(secondsOf([&] { benchmark::DoNotOptimize(viaZlib()); }));
    state.ResumeTiming();
  }
  libdeflate_free_compressor(compressor);
  state.SetLabel(zlibFastest ? "zlib level 1" : "libdeflate");
  state.counters["ms_deflate"] = medianOf(times) * 1000;
  state.counters["KiB"] = static_cast<double>(size) / 1024;
  state.counters["x_zlib_fastest"] = medianOf(times) / medianOf(baseline);
}

}  // namespace

BENCHMARK(BM_MainScreenFrame)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScreenshotEncode)
    ->DenseRange(0, 1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ScreenshotDeflate)
    ->DenseRange(0, 1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
