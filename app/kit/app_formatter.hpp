#pragma once

#include <string_view>

#include "platform/graphics/attributed_string.hpp"
#include "tracking/formatter.hpp"

namespace korvane {

/// The value-and-unit texts of the speed and data read-outs.
class AppFormatter : public trellium::Formatter {
 public:
  enum class Scaling : bool { fixed, toScreen };

  /// The main screen's scale (pixels per point). Main thread only.
  static double screenScale();
  /// The text in the named font at `unitSize`, its number runs (digits, plus, minus) at
  /// `valueSize`. With `Scaling::toScreen`, both sizes shrink on screens shorter than 812 points
  /// (by the longer side over 812; never grow). An unknown font gives the plain text.
  static platform::AttributedString valueText(std::string_view text, std::string_view fontName,
                                              double valueSize, double unitSize, Scaling scaling);
  /// The same for a screen whose longer side is `screenLongerSide` points.
  static platform::AttributedString valueText(std::string_view text, std::string_view fontName,
                                              double valueSize, double unitSize, Scaling scaling,
                                              double screenLongerSide);
};

}  // namespace korvane
