#pragma once

// The size of a one-line text put together from the sizes of its runs, each measured once per
// thread: a value shown every second in a value font and a unit font ("1h 23m 45s") repeats
// its pieces far more often than the whole, and laying the whole out with Pango each time is
// the dearest part of showing it.
//
// Exact where it answers: Pango shapes each run in a font of its own on its own, so the line's
// width is the sum of the runs' widths, and its height spans the highest ascent and the lowest
// descent among them. It declines (nothing) where that does not hold: two neighbouring runs in
// one font (shaped together, with kerning between them), a run without a font, a minimum line
// height, a tab (its width depends on where it starts) or a line break.

#include <optional>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform {

/// The size TextLayout gives `text` laid out on one unlimited line, or nothing when the text
/// is not one such line of font runs.
std::optional<Size> oneLineTextSize(const AttributedString& text);

}  // namespace platform
