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
//                     thread, 2 by a kept encoder working on one strip at a time (what a
//                     machine with one free core gets). ms_encode (the goal: 30 ms or less),
//                     png_KiB, x_raw_write: over writing its raw pixels, x_zlib_fastest: over
//                     the baseline below, its passes alternating with the encoder's
//   ScreenshotDeflate/<codec>  the compressors tried for the screenshot, each on the frame's rows
//                     up-filtered as the encoder writes them, alone and on one thread:
//                     0 libdeflate level 4, 1 libdeflate level 1, 2 zlib's fastest level (the
//                     baseline), 3 zlib level 2 (what the encoder runs on each strip), 4 zlib
//                     level 3, 5 zlib's run-length strategy (Z_RLE), medians of passes
//                     alternating with the baseline's. Counters: ms_deflate, KiB, x_zlib_fastest
//                     (time over zlib's, same run).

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
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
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

using Rows = std::span<const unsigned char>;
using Stream = std::vector<unsigned char>;
/// Writes the zlib stream of `rows` into `out` (room enough for any compressor's bound); its
/// length.
using Compress = std::function<std::size_t(Rows rows, Stream& out)>;

// The compressors keep their state from one pass to the next, as the encoder keeps its own: a
// pass times the compression alone.
Compress libdeflateAt(int level) {
  std::shared_ptr<libdeflate_compressor> compressor(libdeflate_alloc_compressor(level),
                                                    libdeflate_free_compressor);
  return [compressor](Rows rows, Stream& out) {
    return libdeflate_zlib_compress(compressor.get(), rows.data(), rows.size(), out.data(),
                                    out.size());
  };
}

Compress zlibAt(int level, int strategy) {
  std::shared_ptr<z_stream> stream(new z_stream{}, [](z_stream* ended) {
    deflateEnd(ended);
    delete ended;
  });
  deflateInit2(stream.get(), level, Z_DEFLATED, 15, 8, strategy);
  return [stream](Rows rows, Stream& out) -> std::size_t {
    deflateReset(stream.get());
    stream->next_in = const_cast<unsigned char*>(rows.data());
    stream->avail_in = static_cast<uInt>(rows.size());
    stream->next_out = out.data();
    stream->avail_out = static_cast<uInt>(out.size());
    return deflate(stream.get(), Z_FINISH) == Z_STREAM_END ? stream->total_out : 0;
  };
}

struct Codec {
  const char* name;
  Compress (*make)();
};

constexpr Codec kCodecs[] = {
    {"libdeflate level 4", [] { return libdeflateAt(4); }},
    {"libdeflate level 1", [] { return libdeflateAt(1); }},
    {"zlib level 1", [] { return zlibAt(1, Z_DEFAULT_STRATEGY); }},
    {"zlib level 2", [] { return zlibAt(2, Z_DEFAULT_STRATEGY); }},
    {"zlib level 3", [] { return zlibAt(3, Z_DEFAULT_STRATEGY); }},
    {"zlib Z_RLE", [] { return zlibAt(1, Z_RLE); }},
};
constexpr const Codec& kBaseline = kCodecs[2];

/// Passes of the baseline, zlib's fastest level on the same rows, run between a benchmark's own
/// so that both meet the machine's load alike.
class BaselinePasses {
 public:
  void run(Rows rows) {
    if (out_.size() < roomFor(rows)) out_.resize(roomFor(rows));
    seconds_.push_back(secondsOf([&] { benchmark::DoNotOptimize(compress_(rows, out_)); }));
  }
  double median() const { return medianOf(seconds_); }
  /// More than any compressor's bound (libdeflate's, the largest, adds five bytes in 5,000).
  static std::size_t roomFor(Rows rows) { return rows.size() + rows.size() / 64 + 1024; }

 private:
  Compress compress_ = kBaseline.make();
  Stream out_;
  std::vector<double> seconds_;
};

// True when the first `size` bytes of `stream` inflate to exactly `rows`.
bool inflatesTo(const Stream& stream, std::size_t size, Rows rows) {
  Stream back(rows.size() + 1);
  uLongf inflated = back.size();
  return uncompress(back.data(), &inflated, stream.data(), size) == Z_OK &&
         inflated == rows.size() && std::equal(rows.begin(), rows.end(), back.begin());
}

void BM_ScreenshotEncode(benchmark::State& state) {
  RecordingApp app;
  app.settle();
  const auto frame = platform::Renderer::render(app.window());
  const auto png = app.scratch.path() / "frame.png";
  const auto raw = app.scratch.path() / "frame.raw";
  const bool keepsEncoder = state.range(0) >= 1;
  platform::PngEncoder kept(state.range(0) == 2 ? 1 : platform::PngEncoder::defaultStripsAtOnce());
  const std::vector<unsigned char> rows = upFilteredRows(frame->surface());
  BaselinePasses baseline;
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
    baseline.run(rows);
    state.ResumeTiming();
  }
  const char* labels[] = {"fresh encoder", "encoder kept", "encoder kept, one strip at a time"};
  state.SetLabel(labels[state.range(0)]);
  state.counters["ms_encode"] = medianOf(encodes) * 1000;
  state.counters["png_KiB"] = static_cast<double>(std::filesystem::file_size(png)) / 1024;
  state.counters["x_raw_write"] = medianOf(encodes) / medianOf(rawWrites);
  state.counters["x_zlib_fastest"] = medianOf(encodes) / baseline.median();
}

void BM_ScreenshotDeflate(benchmark::State& state) {
  RecordingApp app;
  app.settle();
  const auto frame = platform::Renderer::render(app.window());
  const std::vector<unsigned char> rows = upFilteredRows(frame->surface());
  const Codec& codec = kCodecs[state.range(0)];
  const Compress compress = codec.make();
  BaselinePasses baseline;
  Stream out(BaselinePasses::roomFor(rows));
  std::size_t size = compress(rows, out);
  if (!inflatesTo(out, size, rows)) {
    state.SkipWithError("the stream does not inflate to the rows");
    return;
  }
  std::vector<double> times;
  for (auto _ : state) {
    times.push_back(secondsOf([&] { size = compress(rows, out); }));
    state.PauseTiming();
    baseline.run(rows);
    state.ResumeTiming();
  }
  state.SetLabel(codec.name);
  state.counters["ms_deflate"] = medianOf(times) * 1000;
  state.counters["KiB"] = static_cast<double>(size) / 1024;
  state.counters["x_zlib_fastest"] = medianOf(times) / baseline.median();
}

}  // namespace

BENCHMARK(BM_MainScreenFrame)->Iterations(120)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScreenshotEncode)
    ->DenseRange(0, 2)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ScreenshotDeflate)
    ->DenseRange(0, std::size(kCodecs) - 1)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
