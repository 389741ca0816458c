#pragma once

#include <string_view>

#include "platform/graphics/attributed_string.hpp"
#include "tracking/formatter.hpp"

namespace platform {
class Screen;
}  // namespace platform

namespace korvane {

/// The value-and-unit texts of the speed and data read-outs.
class AppFormatter : public trellium::Formatter {
 public:
  enum class Scaling : bool { fixed, toScreen };

  /// The larger side of `screen` over 568 points: the factor screen-scaled font sizes grow by.
  static double screenScale(const platform::Screen& screen);
  /// The text in the named font at `unitSize`, its number runs (digits, plus, minus) at
  /// `valueSize`. With `Scaling::toScreen`, both sizes shrink on a screen whose longer side,
  /// `screenLongerSide` points, is shorter than 812 (by that side over 812; they never grow). An
  /// unknown font gives the plain text.
  static platform::AttributedString valueText(std::string_view text, std::string_view fontName,
                                              double valueSize, double unitSize, Scaling scaling,
                                              double screenLongerSide);
  /// The same scaled to `screen`.
  static platform::AttributedString valueText(std::string_view text, std::string_view fontName,
                                              double valueSize, double unitSize,
                                              const platform::Screen& screen);
  /// The same at fixed sizes.
  static platform::AttributedString valueText(std::string_view text, std::string_view fontName,
                                              double valueSize, double unitSize);
};

}  // namespace korvane
