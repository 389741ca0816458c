/*
 * Turns a line width setting into map points: 10 screen points at scale 0.5 make 20.
 */
#include "tracking/route_map/route_map_types.hpp"

#include "platform/maps/map_zoom.hpp"

namespace trellium {

double RouteLineWidthType::mapWidth(double zoomScale) const {
  if (kind == Kind::basedOnMapRoads) return platform::roadWidthAtZoomScale(zoomScale) * 0.5;
  return points / zoomScale;
}

}  // namespace trellium
