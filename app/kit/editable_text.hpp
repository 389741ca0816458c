#pragma once

// The colour of text the user edits, the trip's name fields among it: black or white, whichever
// reads better on what lies under the text, chosen for each appearance, so that typed text
// never fades into its field in light or dark.

#include "platform/graphics/color.hpp"

namespace korvane {

/// The text colour, per appearance, for editable text drawn on `ground`.
platform::DynamicColor editableTextColor(const platform::DynamicColor& ground);

}  // namespace korvane
