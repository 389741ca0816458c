#pragma once

// RouteMapView: the one map component of the app. It owns a platform map and puts on it a route
// line coloured by speed or altitude, start and finish flags, a user marker that moves and turns
// with each fix, and two optional labelled markers (a point marker and a maximum-value marker).
//
// Invariants:
//  1. The mode decides: updateUserLocation() does nothing in viewRoute; the route line is never
//     drawn in locationMonitoring; drags are ignored in viewRouteNonInteractive. Assigning a mode
//     sets the map's switches and takes the route line and the flags off the map.
//  2. The route line is replaced on every drawing by a new overlay. The line of the trip drawn
//     last, grown since (the same trip, its last drawn point still in its place), continues the
//     last line (GradientPolyline::continuing): the two share their vertices, and the drawing
//     reads only the new points. Any other route is drawn from its points whole.
//  3. isInitialUserRegion goes from false to true at the first fix handled while following is
//     on, and never back. Before any fix the map has no user location, so set-up opens no
//     region (the first fix does); only showPlaceBeforeFirstFix opens one before it, once,
//     around a place the owner names, and the first fix still opens its own.
//  4. No region with a non-finite number is ever set: a route without points leaves the region
//     as it was.
//  5. The initial values of the properties do not run their setters' effects; the map's
//     switches stay as the platform made them until a mode is first assigned.
//  6. A labelled marker (point, maximum value) never covers the start or finish flag: one whose
//     box would overlap a flag where it stands on its point is raised until it stands above the
//     flag, at every scale of the map (a graph's first point is the start, a maximum may be the
//     finish).
// Main thread only. Made with create(), which runs the set-up once the view is shared.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/attributed_string.hpp"
#include "platform/graphics/color.hpp"
#include "platform/maps/map_view.hpp"
#include "platform/ui/gesture_recognizer.hpp"
#include "platform/ui/view.hpp"
#include "tracking/location_point.hpp"
#include "tracking/route.hpp"
#include "tracking/route_map/gradient_polyline.hpp"
#include "tracking/route_map/route_map_annotation.hpp"
#include "tracking/route_map/route_map_types.hpp"

namespace platform {
class PanGestureRecognizer;
}

namespace trellium {

class RouteMapView : public platform::View,
                     public platform::MapViewDelegate,
                     public platform::GestureRecognizerDelegate {
  struct Passkey {};

 public:
  /// Spans never go below or above these, degrees.
  static constexpr double kMinimumSpan = 0.00001;
  static constexpr double kMaximumSpan = 180;
  /// Sides of the region the first fix opens, metres.
  static constexpr double kInitialRegionMeters = 500;
  /// How long the user marker takes to move and turn, seconds.
  static constexpr double kMarkerAnimationDuration = 0.8;

  static std::shared_ptr<RouteMapView> create(const platform::Rect& frame = {});
  RouteMapView(Passkey, const platform::Rect& frame);

  // --- properties
  std::shared_ptr<RouteMapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<RouteMapViewDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  platform::MapType mapType() const { return mapType_; }
  void setMapType(platform::MapType type);
  RouteDisplayType routeDisplayType() const { return routeDisplayType_; }
  void setRouteDisplayType(RouteDisplayType type) { routeDisplayType_ = type; }
  /// Low value to high value.
  const std::vector<platform::Color>& gradientColors() const { return gradientColors_; }
  void setGradientColors(std::vector<platform::Color> colors) {
    gradientColors_ = std::move(colors);
  }
  RouteMapType routeMapType() const { return routeMapType_; }
  void setRouteMapType(RouteMapType type);
  FollowUserTrackingMode trackingMode() const { return trackingMode_; }
  void setTrackingMode(FollowUserTrackingMode mode);
  const std::shared_ptr<const platform::Image>& locationImage() const { return locationImage_; }
  void setLocationImage(std::shared_ptr<const platform::Image> image);
  const std::shared_ptr<const platform::Image>& startImage() const { return startImage_; }
  void setStartImage(std::shared_ptr<const platform::Image> image);
  const std::shared_ptr<const platform::Image>& finishImage() const { return finishImage_; }
  void setFinishImage(std::shared_ptr<const platform::Image> image);
  const AnnotationConfig& pointAnnotationConfig() const { return pointAnnotationConfig_; }
  void setPointAnnotationConfig(AnnotationConfig config);
  const AnnotationConfig& maxValueAnnotationConfig() const { return maxValueAnnotationConfig_; }
  void setMaxValueAnnotationConfig(AnnotationConfig config);
  RouteLineWidthType routeLineWidth() const { return routeLineWidth_; }
  void setRouteLineWidth(RouteLineWidthType width) { routeLineWidth_ = width; }
  bool shouldRotateUserAnnotation() const { return shouldRotateUserAnnotation_; }
  void setShouldRotateUserAnnotation(bool on) { shouldRotateUserAnnotation_ = on; }
  platform::Point startAndFinishAnnotationAnchorPoint() const { return flagAnchorPoint_; }
  void setStartAndFinishAnnotationAnchorPoint(platform::Point anchor) { flagAnchorPoint_ = anchor; }

  // --- operations
  void updateUserLocation(const LocationPoint& point);
  void showPointAnnotation(platform::AttributedString description,
                           platform::Coordinate2D coordinate);
  void showMaxValueAnnotation(platform::AttributedString title,
                              platform::AttributedString description,
                              platform::Coordinate2D coordinate);
  void removeMaxValueAnnotation();
  void showRoute(const Route& route);
  void updateRouteLine(const Route& route);
  /// Before the first fix, while following, opens the region a first fix would open around
  /// `center` (a recovered trip's last point), so that a line drawn now shows at a readable
  /// scale instead of a dot on the whole world. Once only; nothing after the first fix.
  void showPlaceBeforeFirstFix(platform::Coordinate2D center);
  void fitRoute(const Route& route);
  /// Room that fitRoute keeps free of the route along each edge, such as for buttons over the
  /// map (points; none at first).
  const platform::EdgeInsets& fitEdgePadding() const { return fitEdgePadding_; }
  void setFitEdgePadding(const platform::EdgeInsets& padding) { fitEdgePadding_ = padding; }
  /// How far above a flag's point a labelled marker raised over that flag reaches (points): the
  /// room an owner keeps free above a fitted route where a band covers the map's top.
  double raisedLabelReach() const;
  void clearRoute();
  void zoomIn();
  void zoomOut();
  /// The action of the view's own pan recogniser.
  void didDragMap(platform::GestureRecognizer& recognizer);

  // --- what it shows (for the screens that host it and for tests)
  const std::shared_ptr<platform::MapView>& mapView() const { return mapView_; }
  const std::shared_ptr<platform::PanGestureRecognizer>& dragRecognizer() const { return drag_; }
  const std::shared_ptr<RouteMapAnnotation>& userLocationAnnotation() const { return user_; }
  const std::shared_ptr<RouteMapAnnotation>& startRouteAnnotation() const { return start_; }
  const std::shared_ptr<RouteMapAnnotation>& finishRouteAnnotation() const { return finish_; }
  const std::shared_ptr<RouteMapAnnotation>& pointRouteAnnotation() const { return point_; }
  const std::shared_ptr<RouteMapAnnotation>& maxRouteAnnotation() const { return max_; }
  const std::shared_ptr<GradientPolyline>& routePolylineOverlay() const { return routeLine_; }
  bool isInitialUserRegion() const { return isInitialUserRegion_; }

  // --- the map's delegate
  std::shared_ptr<platform::OverlayRenderer> rendererFor(
      platform::MapView& map, const std::shared_ptr<platform::Overlay>& overlay) override;
  std::shared_ptr<platform::AnnotationView> viewFor(
      platform::MapView& map, const std::shared_ptr<platform::Annotation>& annotation) override;
  void didFinishRenderingMap(platform::MapView& map, bool fullyRendered) override;
  /// Keeps the labelled markers clear of the flags at the map's new scale.
  void regionDidChange(platform::MapView& map) override;

  // --- the pan recogniser's delegate: it runs alongside the map's own gestures
  bool shouldRecognizeSimultaneously(platform::GestureRecognizer&,
                                     platform::GestureRecognizer&) override {
    return true;
  }

  void layoutSubviews() override;

 private:
  void setup();
  void showInitialRegion(platform::Coordinate2D center);
  /// Sets the region with both spans clamped, keeping the camera's heading.
  void applyRegion(platform::CoordinateRegion region);
  /// `region` grown and moved so that it fills the bounds less fitEdgePadding.
  platform::CoordinateRegion paddedRegion(platform::CoordinateRegion region) const;
  void updateHeading(double heading);
  void drawRouteLine(const Route& route);
  void removeFlags();
  void addStartFlag(const Route& route);
  std::shared_ptr<RouteMapAnnotation> addMarker(platform::Coordinate2D coordinate, double heading,
                                                RouteMapAnnotationType type,
                                                std::shared_ptr<const platform::Image> image);
  void setMarkerImage(const std::shared_ptr<RouteMapAnnotation>& marker,
                      const std::shared_ptr<const platform::Image>& image) const;
  /// A labelled marker's image, and its view's image and frame.
  void applyConfig(const std::shared_ptr<RouteMapAnnotation>& marker,
                   const AnnotationConfig& config) const;
  /// Raises each labelled marker that would cover the start or finish flag until it stands
  /// above them, and lets the others stand on their points again (invariant 6).
  void keepLabelsClearOfFlags() const;

  // Private state.
  std::shared_ptr<platform::MapView> mapView_;
  std::shared_ptr<platform::PanGestureRecognizer> drag_;
  bool isInitialUserRegion_ = false;
  bool isPlaceShownBeforeFirstFix_ = false;
  std::shared_ptr<RouteMapAnnotation> user_;
  std::shared_ptr<RouteMapAnnotation> start_;
  std::shared_ptr<RouteMapAnnotation> finish_;
  std::shared_ptr<RouteMapAnnotation> point_;
  std::shared_ptr<RouteMapAnnotation> max_;
  std::shared_ptr<GradientPolyline> routeLine_;
  // The trip routeLine_ was drawn from, and its last point then.
  std::uint64_t routeLineRoute_ = 0;
  std::weak_ptr<LocationPoint> routeLineLast_;

  // Properties.
  std::weak_ptr<RouteMapViewDelegate> delegate_;
  platform::EdgeInsets fitEdgePadding_;
  platform::MapType mapType_ = platform::MapType::standard;
  RouteDisplayType routeDisplayType_ = RouteDisplayType::speed;
  std::vector<platform::Color> gradientColors_;
  RouteMapType routeMapType_ = RouteMapType::locationMonitoring;
  FollowUserTrackingMode trackingMode_ = FollowUserTrackingMode::on;
  std::shared_ptr<const platform::Image> locationImage_;
  std::shared_ptr<const platform::Image> startImage_;
  std::shared_ptr<const platform::Image> finishImage_;
  AnnotationConfig pointAnnotationConfig_;
  AnnotationConfig maxValueAnnotationConfig_;
  RouteLineWidthType routeLineWidth_ = RouteLineWidthType::fixed(10);
  bool shouldRotateUserAnnotation_ = true;
  platform::Point flagAnchorPoint_{0, 1};
};

}  // namespace trellium
