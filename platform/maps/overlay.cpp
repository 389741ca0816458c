#include "platform/maps/overlay.hpp"

#include <utility>

namespace platform {

namespace {

std::vector<MapPoint> projected(std::span<const Coordinate2D> coordinates) {
  std::vector<MapPoint> points;
  points.reserve(coordinates.size());
  for (const Coordinate2D& c : coordinates) points.push_back(mapPointForCoordinate(c));
  return points;
}

}  // namespace

Polyline::Polyline(std::span<const Coordinate2D> coordinates) : Polyline(projected(coordinates)) {}

Polyline::Polyline(std::vector<MapPoint> points)
    : points_(std::move(points)), bounds_(platform::boundingMapRect(points_)) {}

}  // namespace platform
