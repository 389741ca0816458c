#pragma once

// The small line drawings of the share sheet: one per activity it offers, and the document icon
// that stands for a shared file at the sheet's head.

#include <string_view>

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform {

class GraphicsContext;

/// The activity's symbol inside `box` in `color`: a folder (save to Files), a tray with an arrow
/// (save image), an envelope (mail), a speech bubble (message), two sheets (copy); three dots
/// for any other activity.
void drawActivityGlyph(GraphicsContext& context, std::string_view activityType, const Rect& box,
                       Color color);

/// A page with a folded corner filling `box`, the file's extension written on it.
void drawDocumentIcon(GraphicsContext& context, const Rect& box, std::string_view extension,
                      Color paper, Color ink);

}  // namespace platform
