#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/maps/overlay.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route_map/route_map_types.hpp"

namespace trellium {

/// The map overlay of a route line: per point, its vertex and what its renderer needs to colour
/// it. The vertices are the points' coordinates in order, projected once when it is made; the
/// values and kinds are copied out of the points then, so a line keeps no point alive and its
/// renderer reads flat arrays (a saved trip may have a million points). The fields are set
/// before the overlay is added to a map and not changed afterwards, so renderers read them
/// without a lock.
class GradientPolyline : public platform::Polyline {
 public:
  GradientPolyline(std::span<const LocationPointPtr> locationPoints,
                   std::vector<platform::Color> colors, RouteDisplayType displayType);

  std::size_t pointCount() const { return kinds_.size(); }
  /// The kind of point `index`, in route order.
  PointType pointType(std::size_t index) const { return kinds_[index]; }
  /// The speed (m/s) or the altitude (metres) of point `index`, by the display type.
  double value(std::size_t index) const { return values_[index]; }
  const std::vector<platform::Color>& colors() const { return colors_; }
  RouteDisplayType displayType() const { return displayType_; }

  /// The value that maps to the first colour (m/s or metres).
  double minValue = 0;
  /// The value that maps to the last colour (m/s or metres).
  double maxValue = 0;
  /// How wide the line is drawn; none draws nothing.
  std::optional<RouteLineWidthType> lineWidthType;

 private:
  struct Vertices;
  GradientPolyline(Vertices vertices, std::vector<platform::Color> colors,
                   RouteDisplayType displayType);

  std::vector<double> values_;           // route order: m/s or metres
  std::vector<PointType> kinds_;         // route order
  std::vector<platform::Color> colors_;  // low value to high value
  RouteDisplayType displayType_;
};

}  // namespace trellium
