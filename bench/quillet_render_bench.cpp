// Cost of one quick-start widget rendering, as `quillet serve` pays it once a second while a
// trip is recorded: the medium family of a running trip, laid out from its views, drawn with
// Cairo and Pango at scale 3 and encoded as PNG.
//
//   QuickStartMedium   the views of the running trip through renderDisplayList, paint and PNG
//                      encoding (what one reload costs the host)
//
// Counter: x_bare_cairo (best rendering over the best time of the same rectangles, gradients and
// texts drawn with bare Cairo and Pango calls on a surface of the same size and encoded the same
// way, run beside each pass; target: under 3).

#include <benchmark/benchmark.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <limits>
#include <string>

#include "bench/wall_clock.hpp"
#include "extensions/quillet/quick_start_view.hpp"
#include "platform/foundation/resources.hpp"
#include "platform/widgets/resource_bundle.hpp"
#include "platform/widgets/view_renderer.hpp"

namespace {

using korvane::bench::secondsOf;

constexpr double kWidgetWidth = 364;  // points: the phone's medium widget
constexpr double kWidgetHeight = 170;
constexpr double kRenderScale = 3;

korvane::QuickStartState runningTrip() {
  return korvane::QuickStartState::tracking(
      korvane::WidgetTrackingData{true, 754, {"12.4", "km"}, {"31", "km/h"}});
}

cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

void vertical(cairo_t* cr, double y0, double y1, double r0, double g0, double b0, double a0,
              double r1, double g1, double b1, double a1) {
  cairo_pattern_t* gradient = cairo_pattern_create_linear(0, y0, 0, y1);
  cairo_pattern_add_color_stop_rgba(gradient, 0, r0, g0, b0, a0);
  cairo_pattern_add_color_stop_rgba(gradient, 1, r1, g1, b1, a1);
  cairo_set_source(cr, gradient);
  cairo_pattern_destroy(gradient);
}

void text(cairo_t* cr, const char* string, const char* font, double x, double y) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* description = pango_font_description_from_string(font);
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, string, -1);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  pango_font_description_free(description);
  g_object_unref(layout);
}

/// A title above a value (and units) painted with the blue gradient through the glyphs.
void titleAndValue(cairo_t* cr, double x, double y, const char* title, const char* value,
                   const char* units) {
  cairo_set_source_rgb(cr, 0.35, 0.38, 0.42);
  text(cr, title, "DejaVu Sans Medium 13px", x, y);
  cairo_push_group(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  text(cr, value, "DejaVu Sans Bold 28px", x, y + 19);
  if (units) text(cr, units, "DejaVu Sans Bold 13px", x + 74, y + 33);
  cairo_pattern_t* glyphs = cairo_pop_group(cr);
  vertical(cr, y + 19, y + 52, 0.26, 0.65, 0.96, 1, 0.08, 0.34, 0.69, 1);
  cairo_mask(cr, glyphs);
  cairo_pattern_destroy(glyphs);
}

/// The same picture with bare calls: background and its light, three values, the pause button.
std::string bareCairoPicture() {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(kWidgetWidth * kRenderScale),
                                 static_cast<int>(kWidgetHeight * kRenderScale));
  cairo_t* cr = cairo_create(surface);
  cairo_scale(cr, kRenderScale, kRenderScale);
  cairo_rectangle(cr, 0, 0, kWidgetWidth, kWidgetHeight);
  cairo_set_source_rgb(cr, 0.95, 0.96, 0.98);
  cairo_fill_preserve(cr);
  vertical(cr, 0, kWidgetHeight, 1, 1, 1, 0, 1, 1, 1, 0.17);
  cairo_fill(cr);
  titleAndValue(cr, 16, 16, "Time", "12:34", nullptr);
  titleAndValue(cr, 16, 102, "Distance", "12.4", "km");
  titleAndValue(cr, 222, 16, "Speed", "31", "km/h");
  cairo_new_path(cr);
  const double x = 222, y = 104, w = 126, h = 50, r = 6;
  cairo_arc(cr, x + w - r, y + r, r, -1.5708, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, 1.5708);
  cairo_arc(cr, x + r, y + h - r, r, 1.5708, 3.1416);
  cairo_arc(cr, x + r, y + r, r, 3.1416, 4.7124);
  cairo_close_path(cr);
  cairo_clip(cr);
  cairo_set_source_rgb(cr, 0.54, 0.58, 0.64);
  cairo_paint(cr);
  vertical(cr, y, y + h, 1, 1, 1, 0.05, 1, 1, 1, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  std::string png;
  cairo_surface_write_to_png_stream(surface, appendBytes, &png);
  cairo_surface_destroy(surface);
  return png;
}

void BM_QuickStartMedium(benchmark::State& state) {
  platform::widgets::EnvironmentValues environment;
  environment.widgetFamily = platform::widgets::WidgetFamily::systemMedium;
  environment.bundle = platform::widgets::ResourceBundle::load(
      platform::resourcePath("quillet"), platform::resourcePath("fonts.json"));
  environment.displayScale = kRenderScale;
  const korvane::QuickStartState trip = runningTrip();
  double best = std::numeric_limits<double>::infinity();
  double bestBare = std::numeric_limits<double>::infinity();
  for (auto _ : state) {
    best = std::min(
        best, secondsOf([&] {
          const auto list =
              platform::widgets::renderDisplayList(quillet::QuickStartView(trip), environment,
                                                   platform::Size{kWidgetWidth, kWidgetHeight}, 0);
          benchmark::DoNotOptimize(platform::widgets::paint(list, kRenderScale)->encodePNG());
        }));
    state.PauseTiming();
    bestBare = std::min(bestBare, secondsOf([&] { benchmark::DoNotOptimize(bareCairoPicture()); }));
    state.ResumeTiming();
  }
  state.counters["x_bare_cairo"] = best / bestBare;
}
BENCHMARK(BM_QuickStartMedium)->Unit(benchmark::kMillisecond);

}  // namespace
