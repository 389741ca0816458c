#pragma once

#include <memory>
#include <optional>

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"

namespace platform {

class GraphicsContext;
class View;

/// What navigation and tab bars share in their look: the background and the hairline along the
/// edge that meets the content. A value.
struct BarAppearance {
  std::optional<Color> backgroundColor;
  std::shared_ptr<const Image> backgroundImage;  // stretched over the bar
  bool hasBackgroundEffect = true;               // the translucent blur; false: none
  std::optional<Color> shadowColor;              // the hairline; empty: none

  /// A translucent bar with a hairline, as bars are by default.
  void configureWithDefaultBackground();
  /// An opaque system background with a hairline.
  void configureWithOpaqueBackground();
  /// No background, no effect, no line.
  void configureWithTransparentBackground();

  /// Fills `bounds` of `bar` with the background colour, then the background image (at the bar's
  /// display scale).
  void drawBackground(GraphicsContext& context, const Rect& bounds, const View& bar) const;

  bool operator==(const BarAppearance&) const = default;
};

}  // namespace platform
