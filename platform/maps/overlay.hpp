#pragma once

#include <span>
#include <vector>

#include "platform/location/location.hpp"
#include "platform/maps/map_rect.hpp"

namespace platform {

/// Something drawn on a map over its background, by the renderer the map's delegate gives it.
class Overlay {
 public:
  virtual ~Overlay() = default;
  /// The map rect holding everything the overlay draws (its renderers' lines may spill past it
  /// by half their width).
  virtual MapRect boundingMapRect() const = 0;
};

/// A line through points of the map. Subclasses carry what their renderer needs.
class Polyline : public Overlay {
 public:
  /// Projects the coordinates once; the map points are what renderers draw.
  explicit Polyline(std::span<const Coordinate2D> coordinates);

  const std::vector<MapPoint>& points() const { return points_; }
  MapRect boundingMapRect() const override { return bounds_; }

 private:
  std::vector<MapPoint> points_;
  MapRect bounds_;
};

}  // namespace platform
