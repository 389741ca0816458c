#pragma once

#include <memory>

#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"

namespace trellium {

/// How a route map view behaves (see RouteMapView::setRouteMapType).
enum class RouteMapType { locationMonitoring, renderingRoute, viewRoute, viewRouteNonInteractive };

/// Which value of its points colours a route line.
enum class RouteDisplayType { speed, altitude };

/// Whether the map follows the user marker, and whether it turns so the heading points up.
enum class FollowUserTrackingMode { off, on, onWithHeading };

/// The width of a route line: a fixed width in screen points, or half the width of a road at the
/// map's zoom (platform::roadWidthAtZoomScale).
struct RouteLineWidthType {
  enum class Kind { fixed, basedOnMapRoads };
  Kind kind = Kind::fixed;
  double points = 10;  // screen points, for `fixed`

  static constexpr RouteLineWidthType fixed(double points) { return {Kind::fixed, points}; }
  static constexpr RouteLineWidthType basedOnMapRoads() { return {Kind::basedOnMapRoads, 0}; }

  /// The width in map points at zoom scale `zoomScale` (screen points per map point).
  double mapWidth(double zoomScale) const;

  bool operator==(const RouteLineWidthType&) const = default;
};

/// The look of a labelled marker: the image its view shows and the view's size (points).
struct AnnotationConfig {
  std::shared_ptr<const platform::Image> image;
  platform::Size size;
};

/// What a route map view tells its owner. Both calls are optional: the defaults do nothing.
class RouteMapViewDelegate {
 public:
  virtual ~RouteMapViewDelegate() = default;
  /// The user finished dragging the map.
  virtual void didUserDragMap() {}
  /// The map finished rendering completely.
  virtual void didFinishLoading() {}
};

}  // namespace trellium
