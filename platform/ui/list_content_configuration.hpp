#pragma once

#include <optional>
#include <string>

#include "platform/graphics/color.hpp"
#include "platform/graphics/font.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform {

/// Margins named by reading direction; the app's texts run left to right, so leading is left.
struct DirectionalEdgeInsets {
  double top = 0;       // points
  double leading = 0;   // points
  double bottom = 0;    // points
  double trailing = 0;  // points
  bool operator==(const DirectionalEdgeInsets&) const = default;
};

/// The content of a list row or header as data: one text with its font and colour, placed
/// inside the layout margins. A header-footer view shows the configuration it is given.
struct ListContentConfiguration {
  std::string text;
  std::optional<Font> font;        // none: the style's default font
  std::optional<Color> textColor;  // none: the style's default colour
  DirectionalEdgeInsets directionalLayoutMargins;

  /// The look of a grouped table's section header: small grey text, 16-point side margins.
  static ListContentConfiguration groupedHeader();
};

}  // namespace platform
