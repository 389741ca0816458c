#include "platform/graphics/pango_support.hpp"

#include "platform/graphics/cairo_handles.hpp"

namespace platform::detail {

PangoContext* threadPangoContext() {
  thread_local GObjectHandle<PangoContext> context = [] {
    PangoContext* created = pango_font_map_create_context(pango_cairo_font_map_get_default());
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    pango_cairo_context_set_font_options(created, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(created, 72);
    pango_context_set_round_glyph_positions(created, FALSE);
    return GObjectHandle<PangoContext>(created);
  }();
  return context.get();
}

}  // namespace platform::detail

// Under LeakSanitizer: fontconfig, as Pango drives it, keeps the patterns and font sets of every
// font it has matched for the life of the process and frees none of them at exit. That memory
// is a cache bounded by the number of distinct fonts, so every program that draws text (and so
// links this file) tells the sanitizer to pass over it. Unused in other builds.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n"
         "leak:libpangoft2-1.0.so\n";
}
