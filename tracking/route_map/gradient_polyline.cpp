#include "tracking/route_map/gradient_polyline.hpp"

namespace trellium {
namespace {

std::vector<platform::Coordinate2D> coordinatesOf(const std::vector<LocationPointPtr>& points) {
  std::vector<platform::Coordinate2D> coordinates;
  coordinates.reserve(points.size());
  for (const LocationPointPtr& point : points) coordinates.push_back(point->coordinate());
  return coordinates;
}

}  // namespace

GradientPolyline::GradientPolyline(std::vector<LocationPointPtr> locationPoints,
                                   std::vector<platform::Color> colors,
                                   RouteDisplayType displayType)
    : platform::Polyline(coordinatesOf(locationPoints)),
      locationPoints_(std::move(locationPoints)),
      colors_(std::move(colors)),
      displayType_(displayType) {}

double GradientPolyline::valueOf(const LocationPoint& point) const {
  return displayType_ == RouteDisplayType::speed ? point.speed() : point.altitude();
}

}  // namespace trellium
