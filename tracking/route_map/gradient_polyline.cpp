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
      track_(std::make_shared<Track>(Track{std::move(vertices.values), std::move(vertices.kinds)})),
      count_(track_->kinds.size()),
      colors_(std::move(colors)),
      displayType_(displayType) {}

GradientPolyline::GradientPolyline(const GradientPolyline& earlier, Vertices added)
    : platform::Polyline(earlier, added.coordinates),
      track_(earlier.track_),
      count_(earlier.count_),
      colors_(earlier.colors_),
      displayType_(earlier.displayType_) {
  if (track_->kinds.size() != count_) {
    // A newer line already continues `earlier`: this one takes a track of its own.
    const auto end = static_cast<std::ptrdiff_t>(count_);
    track_ = std::make_shared<Track>(Track{{track_->values.begin(), track_->values.begin() + end},
                                           {track_->kinds.begin(), track_->kinds.begin() + end}});
  }
  track_->values.insert(track_->values.end(), added.values.begin(), added.values.end());
  track_->kinds.insert(track_->kinds.end(), added.kinds.begin(), added.kinds.end());
  count_ += added.kinds.size();
}

std::shared_ptr<GradientPolyline> GradientPolyline::continuing(
    const GradientPolyline& earlier, std::span<const LocationPointPtr> locationPoints) {
  const std::size_t held = earlier.pointCount();
  auto line = std::shared_ptr<GradientPolyline>(
      new GradientPolyline(earlier, Vertices(locationPoints.subspan(held), earlier.displayType_)));
  // A pause marks the last point the earlier line was made of (points never change otherwise).
  if (held > 0) line->track_->kinds[held - 1] = locationPoints[held - 1]->pointType();
  line->minValue = earlier.minValue;
  line->maxValue = earlier.maxValue;
  line->lineWidthType = earlier.lineWidthType;
  return line;
}

}  // namespace trellium
