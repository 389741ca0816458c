#pragma once

#include <optional>
#include <span>

#include "platform/maps/map_point.hpp"

namespace platform {

/// A width and height in map points.
struct MapSize {
  double width = 0;   // map points
  double height = 0;  // map points

  bool operator==(const MapSize&) const = default;
};

/// A rectangle of the flat world map, y growing southwards. Width and height are never negative;
/// the null rect (no points at all) has an infinite origin and is met by nothing.
struct MapRect {
  MapPoint origin;
  MapSize size;

  static constexpr MapRect make(double x, double y, double width, double height) {
    return MapRect{MapPoint{x, y}, MapSize{width, height}};
  }
  static MapRect null();
  /// The whole world, kMapWorldSize map points each way.
  static constexpr MapRect world() { return make(0, 0, kMapWorldSize, kMapWorldSize); }

  double minX() const { return origin.x; }
  double midX() const { return origin.x + size.width / 2; }
  double maxX() const { return origin.x + size.width; }
  double minY() const { return origin.y; }
  double midY() const { return origin.y + size.height / 2; }
  double maxY() const { return origin.y + size.height; }
  MapPoint center() const { return MapPoint{midX(), midY()}; }

  bool isNull() const;
  /// Null, or without area.
  bool isEmpty() const { return isNull() || size.width <= 0 || size.height <= 0; }

  /// Half open: the min edges belong to the rect, the max edges to its neighbours, so each point
  /// of a tiling lies in exactly one tile.
  bool contains(MapPoint point) const;
  bool contains(const MapRect& other) const;
  /// True when the rects share a point, edges included, so a rect without width or height (the
  /// bounds of a line running due north) still meets the rects it crosses. Null meets nothing.
  bool intersects(const MapRect& other) const;
  /// The shared part (possibly without area), or nothing when the rects do not meet.
  std::optional<MapRect> intersection(const MapRect& other) const;
  /// The smallest rect holding both; the null rect adds nothing.
  MapRect unionWith(const MapRect& other) const;
  /// Moves each edge inwards by dx (west and east) and dy (north and south); negative outsets.
  MapRect insetBy(double dx, double dy) const;

  bool operator==(const MapRect&) const = default;
};

/// The smallest rect holding every point; the null rect for none.
MapRect boundingMapRect(std::span<const MapPoint> points);

}  // namespace platform
