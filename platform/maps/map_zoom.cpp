/*
 * Converts zoom scales to levels, and both to sizes in map points.
 */
#include "platform/maps/map_zoom.hpp"

#include <algorithm>
#include <cmath>

namespace platform {

double zoomLevel(double zoomScale) {
  return 20 + std::log2(zoomScale);
}

double roadWidthAtZoomScale(double zoomScale) {
  const double onScreen = std::clamp(12 * std::exp2(zoomLevel(zoomScale) - 15), 3.0, 24.0);
  // At scale 1/32 (level 15), 12 points become 384 map points.
  return onScreen / zoomScale;
}

double tileMapSize(int level) {
  return std::ldexp(1.0, kMaximumZoomLevel - level);
}

int nearestZoomLevel(double zoomScale) {
  const double level = std::round(zoomLevel(zoomScale));
  // Negated so that NaN also takes the minimum instead of reaching the cast.
  if (!(level > kMinimumZoomLevel)) return kMinimumZoomLevel;
  if (level > kMaximumZoomLevel) return kMaximumZoomLevel;
  return static_cast<int>(level);
}

}  // namespace platform
