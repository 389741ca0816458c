/*
 * Each handle gives back its C object when it goes out of scope, through a stateless deleter that
 * std::unique_ptr calls only for a non-null pointer.
 */
#pragma once

// Owning handles for the C objects of Cairo, Pango and GLib used inside the graphics library.

#include <cairo.h>
#include <glib-object.h>
#include <pango/pango.h>

#include <memory>

namespace platform::detail {

// Destroying drops one reference, as for the contexts and patterns below, so a handle must own a
// reference of its own; wrapping a borrowed pointer would release it once too often.
struct CairoSurfaceRelease {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct CairoContextRelease {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};
struct CairoPatternRelease {
  void operator()(cairo_pattern_t* p) const { cairo_pattern_destroy(p); }
};
struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};
// Frees outright rather than dropping a reference, so a description may have only one handle.
struct FontDescriptionRelease {
  void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
struct AttrListRelease {
  void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
struct ErrorRelease {
  void operator()(GError* error) const { g_error_free(error); }
};

using SurfaceHandle = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
using ContextHandle = std::unique_ptr<cairo_t, CairoContextRelease>;
using PatternHandle = std::unique_ptr<cairo_pattern_t, CairoPatternRelease>;
// One deleter serves every GObject type, since any object pointer converts to gpointer.
template <typename T>
using GObjectHandle = std::unique_ptr<T, GObjectRelease>;
using FontDescriptionHandle = std::unique_ptr<PangoFontDescription, FontDescriptionRelease>;
using AttrListHandle = std::unique_ptr<PangoAttrList, AttrListRelease>;
using ErrorHandle = std::unique_ptr<GError, ErrorRelease>;

}  // namespace platform::detail
