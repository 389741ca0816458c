#pragma once

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform {

/// A soft copy of a shape or text drawn beneath it.
struct Shadow {
  Color color = Color::black().withAlpha(1.0 / 3.0);
  Size offset;            // points; positive height moves the shadow down
  double blurRadius = 0;  // points; the blur's standard deviation is half of it

  bool operator==(const Shadow&) const = default;
};

}  // namespace platform
