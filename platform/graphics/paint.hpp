#pragma once

#include <memory>
#include <variant>

#include "platform/graphics/color.hpp"

namespace platform {

class Image;

/// A colour made of an image tiled across the plane: its tiles start at the origin of the
/// user space in which a shape or text is painted, one image pixel per 1/scale points.
struct PatternColor {
  std::shared_ptr<const Image> image;

  /// Same image object (images are immutable, so identity is enough).
  bool operator==(const PatternColor&) const = default;
};

/// What a fill, a stroke or a run of text is painted with: a plain colour or a pattern colour.
using Paint = std::variant<Color, PatternColor>;

}  // namespace platform
