#pragma once

// For tests of the frame renderer: the frame a paint of the whole window from nothing gives,
// and the first pixel where two frames differ, so a frame repainted in parts can be held to it.

#include <cairo.h>

#include <cstring>
#include <memory>
#include <optional>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"
#include "platform/ui/layer.hpp"
#include "platform/ui/window.hpp"

namespace korvane::testing {

/// The window's tree painted whole over black at `scale`, as its first frame is.
inline std::shared_ptr<const platform::Image> fullPaint(platform::Window& window, double scale) {
  const platform::Rect b = window.bounds();
  platform::ImageContext canvas(b.size, scale);
  canvas.context().fillRect(platform::Rect{platform::Point{}, b.size}, platform::Color::black());
  canvas.context().translate(-b.x(), -b.y());
  window.layer()->render(canvas.context());
  return canvas.makeImage();
}

/// The first pixel where two frames differ, or nothing when they are the same bit for bit.
inline std::optional<platform::Point> firstDifference(const platform::Image& a,
                                                      const platform::Image& b) {
  if (a.pixelWidth() != b.pixelWidth() || a.pixelHeight() != b.pixelHeight())
    return platform::Point{};
  const int strideA = cairo_image_surface_get_stride(a.surface());
  const int strideB = cairo_image_surface_get_stride(b.surface());
  const unsigned char* rowA = cairo_image_surface_get_data(a.surface());
  const unsigned char* rowB = cairo_image_surface_get_data(b.surface());
  for (int y = 0; y < a.pixelHeight(); ++y, rowA += strideA, rowB += strideB) {
    for (int x = 0; x < a.pixelWidth(); ++x) {
      if (std::memcmp(rowA + x * 4, rowB + x * 4, 4) != 0)
        return platform::Point{double(x), double(y)};
    }
  }
  return std::nullopt;
}

}  // namespace korvane::testing
