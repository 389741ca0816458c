#pragma once

// How the view layer lays a text out, shared by measuring and painting so both agree.

#include <string_view>

#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/text_layout.hpp"

namespace platform::widgets::detail {

/// `string` in `font` and `color` wrapped at `width` (kGreatestFiniteMagnitude: unlimited), at
/// most `lineLimit` lines (0: no limit) with an ellipsis ending a cut last line.
TextLayout layoutText(std::string_view string, const platform::Font& font,
                      const platform::Color& color, int lineLimit, double width);

}  // namespace platform::widgets::detail
