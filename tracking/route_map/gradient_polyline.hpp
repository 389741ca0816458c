#pragma once

#include <optional>
#include <vector>

#include "platform/graphics/color.hpp"
#include "platform/maps/overlay.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route_map/route_map_types.hpp"

namespace trellium {

/// The map overlay of a route line: the points, with what their renderer needs to colour them.
/// Its vertices are the points' coordinates in order, projected once when it is made. The
/// fields are set before the overlay is added to a map and not changed afterwards, so renderers
/// read them without a lock.
class GradientPolyline : public platform::Polyline {
 public:
  GradientPolyline(std::vector<LocationPointPtr> locationPoints,
                   std::vector<platform::Color> colors, RouteDisplayType displayType);

  const std::vector<LocationPointPtr>& locationPoints() const { return locationPoints_; }
  const std::vector<platform::Color>& colors() const { return colors_; }
  RouteDisplayType displayType() const { return displayType_; }

  /// The value that maps to the first colour (m/s or metres).
  double minValue = 0;
  /// The value that maps to the last colour (m/s or metres).
  double maxValue = 0;
  /// How wide the line is drawn; none draws nothing.
  std::optional<RouteLineWidthType> lineWidthType;

  /// The speed or the altitude of a point, by the display type.
  double valueOf(const LocationPoint& point) const;

 private:
  std::vector<LocationPointPtr> locationPoints_;  // route order
  std::vector<platform::Color> colors_;           // low value to high value
  RouteDisplayType displayType_;
};

}  // namespace trellium
