#include "tracking/route_map/gradient_polyline.hpp"

#include <utility>

namespace trellium {

// What the line keeps of its points, read in one pass over them.
struct GradientPolyline::Vertices {
  std::vector<platform::Coordinate2D> coordinates;
  std::vector<double> values;
  std::vector<PointType> kinds;

  Vertices(std::span<const LocationPointPtr> points, RouteDisplayType displayType) {
    coordinates.reserve(points.size());
    values.reserve(points.size());
    kinds.reserve(points.size());
    const bool speed = displayType == RouteDisplayType::speed;
    for (const LocationPointPtr& point : points) {
      coordinates.push_back(point->coordinate());
      values.push_back(speed ? point->speed() : point->altitude());
      kinds.push_back(point->pointType());
    }
  }
};

GradientPolyline::GradientPolyline(std::span<const LocationPointPtr> locationPoints,
                                   std::vector<platform::Color> colors,
                                   RouteDisplayType displayType)
    : GradientPolyline(Vertices(locationPoints, displayType), std::move(colors), displayType) {}

GradientPolyline::GradientPolyline(Vertices vertices, std::vector<platform::Color> colors,
                                   RouteDisplayType displayType)
    : platform::Polyline(vertices.coordinates),
      values_(std::move(vertices.values)),
      kinds_(std::move(vertices.kinds)),
      colors_(std::move(colors)),
      displayType_(displayType) {}

}  // namespace trellium
