/*
 * Compares colours by their linear-light luminance and picks black or white text from the
 * resulting ratios.
 */
#include "platform/graphics/color_contrast.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// One sRGB channel made linear.
double linear(double channel) {
  return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const Color& color) {
  return 0.2126 * linear(color.red) + 0.7152 * linear(color.green) + 0.0722 * linear(color.blue);
}

double contrastRatio(const Color& a, const Color& b) {
  const double la = relativeLuminance(a);
  const double lb = relativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A tie goes to black. On a grey of 0.5, luminance about 0.214, black reaches 5.28 and white 3.98,
// so black is chosen.
Color readableTextColor(const Color& background) {
  return contrastRatio(Color::black(), background) >= contrastRatio(Color::white(), background)
             ? Color::black()
             : Color::white();
}

}  // namespace platform
