#pragma once

#include <memory>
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
///
/// A line that grows (a trip being recorded, drawn again as it goes on) is made from the line
/// before it plus the new coordinates: the two share one list of map points, which the newer
/// one extends, so each drawing costs the new points, not a copy of the whole line. Each line
/// reads only its own first pointCount() points, which never change. Lines that share their
/// points are made and read on one thread.
class Polyline : public Overlay {
 public:
  /// Projects the coordinates once; the map points are what renderers draw.
  explicit Polyline(std::span<const Coordinate2D> coordinates);
  /// `earlier`'s points, then `added` projected. Shares `earlier`'s list when `earlier` is the
  /// newest line on it (else copies its points).
  Polyline(const Polyline& earlier, std::span<const Coordinate2D> added);

  std::span<const MapPoint> points() const { return {shared_->points.data(), count_}; }
  MapRect boundingMapRect() const override { return bounds_; }

 private:
  struct Shared {
    std::vector<MapPoint> points;
  };
  void add(std::span<const Coordinate2D> coordinates);

  std::shared_ptr<Shared> shared_;
  std::size_t count_ = 0;
  // The extremes of the first count_ points (the bounds are made from them as
  // boundingMapRect() makes them from the points).
  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  MapRect bounds_;
};

}  // namespace platform
