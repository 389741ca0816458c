#pragma once

// Shared set-up for Pango inside the graphics library.
//
// Layout happens in a resolution-independent space: sizes are absolute (1 font point = 1 user
// unit), hinting of metrics is off and glyph positions are not rounded, so a text measures
// the same whatever scale it is later drawn at.

#include <pango/pangocairo.h>

namespace platform::detail {

/// The calling thread's Pango context (Pango's font maps are per thread).
PangoContext* threadPangoContext();

/// Pango units to points and back.
inline double fromPango(int units) {
  return static_cast<double>(units) / PANGO_SCALE;
}
inline int toPango(double points) {
  return static_cast<int>(points * PANGO_SCALE + (points < 0 ? -0.5 : 0.5));
}

}  // namespace platform::detail
