#include "tracking/route_map/gradient_polyline.hpp"

#include <algorithm>
#include <utility>

#include "platform/foundation/side_by_side.hpp"

namespace trellium {
namespace {

// Fewer points are read in one part: a thread costs more than they do.
constexpr std::size_t kPointsPerExtraPart = 65536;
constexpr std::size_t kMostParts = 4;

}  // namespace

// What the line keeps of its points. A long trip's points are read in parts side by side: each
// read follows a pointer to a point of its own.
struct GradientPolyline::Vertices {
  std::vector<platform::Coordinate2D> coordinates;
  std::vector<double> values;
  std::vector<PointType> kinds;

  Vertices(std::span<const LocationPointPtr> points, RouteDisplayType displayType)
      : coordinates(points.size()),
        values(points.size()),
        kinds(points.size(), PointType::moving()) {
    const bool speed = displayType == RouteDisplayType::speed;
    const std::size_t count = points.size();
    const std::size_t parts = std::min(kMostParts, 1 + count / kPointsPerExtraPart);
    platform::runSideBySide(static_cast<int>(parts), [&](int part) {
      const std::size_t end = count * static_cast<std::size_t>(part + 1) / parts;
      for (std::size_t i = count * static_cast<std::size_t>(part) / parts; i < end; ++i) {
        const LocationPoint& point = *points[i];
        coordinates[i] = point.coordinate();
        values[i] = speed ? point.speed() : point.altitude();
        kinds[i] = point.pointType();
      }
    });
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
