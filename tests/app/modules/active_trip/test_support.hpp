#pragma once

// Shared pieces of the phone trip-control tests: icons drawn on the spot, an orientation the
// test turns.

#include <memory>
#include <string_view>

#include "platform/foundation/files.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/interface_orientation.hpp"
#include "tests/support/render_folder.hpp"

namespace korvane::testing {

/// A 20-point square icon in one colour, standing for an image asset.
inline std::shared_ptr<const platform::Image> solidIcon(platform::Color color) {
  platform::ImageContext canvas(platform::Size{20, 20}, 2);
  canvas.context().fillRect(platform::Rect::make(0, 0, 20, 20), platform::Paint(color));
  return canvas.makeImage();
}

/// True when the two colours differ by less than 2/255 in every channel.
inline bool near(const platform::Color& a, const platform::Color& b) {
  const double tolerance = 2.0 / 255;
  return std::abs(a.red - b.red) < tolerance && std::abs(a.green - b.green) < tolerance &&
         std::abs(a.blue - b.blue) < tolerance && std::abs(a.alpha - b.alpha) < tolerance;
}

}  // namespace korvane::testing
