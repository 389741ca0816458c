#include "platform/maps/overlay.hpp"

namespace platform {

Polyline::Polyline(std::span<const Coordinate2D> coordinates) {
  points_.reserve(coordinates.size());
  for (const Coordinate2D& c : coordinates) points_.push_back(mapPointForCoordinate(c));
  bounds_ = platform::boundingMapRect(points_);
}

}  // namespace platform
