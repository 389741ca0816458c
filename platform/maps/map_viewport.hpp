#pragma once

#include "platform/graphics/affine_transform.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/maps/coordinate_region.hpp"
#include "platform/maps/map_rect.hpp"

namespace platform {

/// What a map shows on a screen: the map point at the middle of a view, the zoom scale and the
/// heading. Views and pictures of a map (the map view, the snapshotter) draw through one.
struct MapViewport {
  MapPoint center;
  double zoomScale = 1;  // screen points per map point
  double heading = 0;    // degrees clockwise from north that point up the screen
  Size size;             // points

  /// The map rect the view covers when it is not turned.
  MapRect mapRect() const;
  /// The smallest map rect holding the whole view as turned by the heading.
  MapRect coveredMapRect() const;
  Point pointForMapPoint(MapPoint point) const;
  MapPoint mapPointForPoint(Point point) const;
  /// From map points counted from `origin` to view points: what drawing in map space sets on a
  /// context. Counting from a nearby origin keeps the numbers Cairo sees small.
  AffineTransform transformFromMapSpace(MapPoint origin) const;

  bool operator==(const MapViewport&) const = default;
};

/// The largest zoom scale a map reaches (level kMaximumZoomLevel), screen points per map point.
inline constexpr double kMaximumZoomScale = 256;

/// The aspect fit: the viewport of a view of `viewSize` showing `region`. The region's centre
/// stays in the middle and its whole span stays visible: its map rect (mapRectForRegion) is scaled
/// by the one factor that fits it inside the view, so the view shows more than asked along one
/// axis and the map keeps its aspect in Mercator space. A region without extent is shown at the
/// largest zoom scale.
MapViewport fitRegion(const CoordinateRegion& region, Size viewSize, double heading = 0);

/// The map rect a view of `viewSize` shows for `region` (fitRegion(...).mapRect()).
MapRect fittedMapRect(const CoordinateRegion& region, Size viewSize);

}  // namespace platform
