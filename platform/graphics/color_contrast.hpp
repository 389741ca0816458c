#pragma once

// How well one colour reads on another: the relative luminance and contrast ratio of the Web
// Content Accessibility Guidelines, and the text colour that reads best on a background.

#include "platform/graphics/color.hpp"

namespace platform {

/// The contrast ratio at which body text counts as readable.
inline constexpr double kReadableTextContrast = 4.5;

/// The relative luminance of an opaque sRGB colour, from 0 (black) to 1 (white); alpha is
/// ignored.
double relativeLuminance(const Color& color);
/// (L1 + 0.05) / (L2 + 0.05) of the lighter luminance L1 and the darker L2: 1 for two equal
/// colours, 21 for black on white. Symmetric.
double contrastRatio(const Color& a, const Color& b);
/// Black or white, whichever contrasts more with `background`.
Color readableTextColor(const Color& background);

}  // namespace platform
