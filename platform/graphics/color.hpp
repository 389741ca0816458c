#pragma once

#include <array>

namespace platform {

/// An sRGB colour, components from 0 to 1 (not clamped: interpolation may overshoot).
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;

  static constexpr Color rgb(int red, int green, int blue, double alpha = 1) {
    return Color{red / 255.0, green / 255.0, blue / 255.0, alpha};
  }
  static constexpr Color white() { return Color{1, 1, 1, 1}; }
  static constexpr Color black() { return Color{0, 0, 0, 1}; }
  static constexpr Color clear() { return Color{0, 0, 0, 0}; }
  /// A grey: `white` 0 is black, 1 is white.
  static constexpr Color gray(double white, double alpha = 1) {
    return Color{white, white, white, alpha};
  }

  /// The four components, red first: what a colour list for a gradient is built from.
  constexpr std::array<double, 4> components() const { return {red, green, blue, alpha}; }
  static constexpr Color fromComponents(const std::array<double, 4>& c) {
    return Color{c[0], c[1], c[2], c[3]};
  }

  constexpr Color withAlpha(double newAlpha) const { return Color{red, green, blue, newAlpha}; }

  bool operator==(const Color&) const = default;
};

/// A colour asset: one value for the light appearance and one for the dark.
struct DynamicColor {
  Color light;
  Color dark;

  constexpr Color resolved(bool darkAppearance) const { return darkAppearance ? dark : light; }
  bool operator==(const DynamicColor&) const = default;
};

}  // namespace platform
