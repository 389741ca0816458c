#pragma once

#include "platform/graphics/color.hpp"

namespace trellium {

/// The colour `fraction` of the way from `from` to `to`, component by component (red, green,
/// blue and alpha). The fraction is not clamped, so values outside [0, 1] extrapolate.
constexpr platform::Color interpolated(const platform::Color& from, const platform::Color& to,
                                       double fraction) {
  return platform::Color{
      from.red + (to.red - from.red) * fraction,
      from.green + (to.green - from.green) * fraction,
      from.blue + (to.blue - from.blue) * fraction,
      from.alpha + (to.alpha - from.alpha) * fraction,
  };
}

}  // namespace trellium
