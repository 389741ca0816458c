/*
 * Shows a route, the user and labelled markers on a map, and steers the map's region and heading.
 * Callers hand in fixes and routes; the line and markers made from them are kept here and given to
 * the map, which asks viewFor() and rendererFor() for what draws them. New regions go through
 * applyRegion(), while following a user recentres the map directly. Steps that add flags or change
 * labelled markers end in keepLabelsClearOfFlags(), which passes over markers without a view. On a
 * marker already shown, the text must change before the coordinate, whose assignment refreshes the
 * label.
 */
#include "tracking/route_map/route_map_view.hpp"

#include <algorithm>
#include <numbers>
#include <vector>

#include "platform/foundation/main_thread.hpp"
#include "platform/maps/coordinate_region.hpp"
#include "platform/ui/pan_gesture_recognizer.hpp"
#include "tracking/route_map/gradident_polyline_renderer.hpp"
#include "tracking/route_map/route_map_annotation_views.hpp"

namespace trellium {
namespace {

// The platform's red and green, the line's colours until the owner names its own.
constexpr platform::Color kSystemRed = platform::Color::rgb(255, 59, 48);
constexpr platform::Color kSystemGreen = platform::Color::rgb(52, 199, 89);

// How much the route's box grows downwards, and both spans around it, when a route is fitted.
constexpr double kFitHeightGrowth = 1.3;
constexpr double kFitSpanGrowth = 1.7;
// Room left between a raised labelled marker's tip and the flag under it, points.
constexpr double kLabelFlagGap = 2;

double clampSpan(double degrees) {
  return std::clamp(degrees, RouteMapView::kMinimumSpan, RouteMapView::kMaximumSpan);
}

bool isFollowing(FollowUserTrackingMode mode) {
  return mode != FollowUserTrackingMode::off;
}

}  // namespace

std::shared_ptr<RouteMapView> RouteMapView::create(const platform::Rect& frame) {
  // setup() calls shared_from_this(), which works only once a shared_ptr owns the view, so it
  // cannot be part of the constructor.
  auto view = std::make_shared<RouteMapView>(Passkey{}, frame);
  view->setup();
  return view;
}

RouteMapView::RouteMapView(Passkey, const platform::Rect& frame)
    : View(frame),
      mapView_(platform::MapView::create(platform::Rect{{0, 0}, frame.size})),
      gradientColors_{kSystemRed, kSystemGreen} {}

void RouteMapView::setup() {
  const auto self = std::static_pointer_cast<RouteMapView>(shared_from_this());
  mapView_->setDelegate(self);
  mapView_->setAutoresizingMask(platform::AutoresizingMask::flexibleWidth |
                                platform::AutoresizingMask::flexibleHeight);
  addSubview(mapView_);
  // The map has no user location before a fix reaches it; then there is no region to open.
  if (const auto known = mapView_->userLocation()) showInitialRegion(*known);
  // The view holds the recognizer and the recognizer holds this callback; a strong capture would
  // close a cycle and neither would ever be freed.
  drag_ = std::make_shared<platform::PanGestureRecognizer>(
      [weak = std::weak_ptr<RouteMapView>(self)](platform::GestureRecognizer& recognizer) {
        if (const auto view = weak.lock()) view->didDragMap(recognizer);
      });
  drag_->setDelegate(std::weak_ptr<platform::GestureRecognizerDelegate>(self));
  mapView_->addGestureRecognizer(drag_);
}

void RouteMapView::layoutSubviews() {
  mapView_->setFrame(bounds());
}

// --- properties

void RouteMapView::setMapType(platform::MapType type) {
  mapType_ = type;
  mapView_->setMapType(type);
}

void RouteMapView::setRouteMapType(RouteMapType type) {
  platform::assertMainThread();
  routeMapType_ = type;
  const bool interactive =
      type == RouteMapType::locationMonitoring || type == RouteMapType::renderingRoute;
  mapView_->setZoomEnabled(interactive);
  mapView_->setScrollEnabled(interactive);
  mapView_->setShowsCompass(!interactive);
  mapView_->setRotateEnabled(false);
  mapView_->setPitchEnabled(false);
  mapView_->setShowsBuildings(true);
  mapView_->setShowsScale(false);
  mapView_->setShowsPointsOfInterest(true);
  // The user is drawn by this view's own marker, added in updateUserLocation(); the map's own
  // would be a second one.
  mapView_->setShowsUserLocation(false);
  mapView_->setShowsTraffic(false);
  if (routeLine_) mapView_->removeOverlay(routeLine_);
  if (start_) mapView_->removeAnnotation(start_);
  if (finish_) mapView_->removeAnnotation(finish_);
}

void RouteMapView::setTrackingMode(FollowUserTrackingMode mode) {
  platform::assertMainThread();
  trackingMode_ = mode;
  // Without a user marker the mode is only remembered; updateUserLocation() applies it when a fix
  // arrives.
  if (!user_) return;
  if (isFollowing(mode)) mapView_->setCenter(user_->coordinate(), true);
  // Needed for every mode, off included: it turns the map to the heading or back to north, and
  // moves the rotation between map and marker accordingly.
  updateHeading(user_->heading());
}

void RouteMapView::setMarkerImage(const std::shared_ptr<RouteMapAnnotation>& marker,
                                  const std::shared_ptr<const platform::Image>& image) const {
  if (!marker) return;
  // The marker keeps the image even when the map has no view for it, so a view built later picks
  // it up from there.
  marker->setImage(image);
  if (const auto view = mapView_->viewForAnnotation(*marker)) view->setImage(image);
}

void RouteMapView::setLocationImage(std::shared_ptr<const platform::Image> image) {
  locationImage_ = std::move(image);
  setMarkerImage(user_, locationImage_);
}

void RouteMapView::setStartImage(std::shared_ptr<const platform::Image> image) {
  startImage_ = std::move(image);
  setMarkerImage(start_, startImage_);
}

void RouteMapView::setFinishImage(std::shared_ptr<const platform::Image> image) {
  finishImage_ = std::move(image);
  setMarkerImage(finish_, finishImage_);
}

void RouteMapView::applyConfig(const std::shared_ptr<RouteMapAnnotation>& marker,
                               const AnnotationConfig& config) const {
  if (!marker) return;
  marker->setImage(config.image);
  // Updates a view that already exists; one made later gets its size from the stored configuration
  // in viewFor().
  if (const auto view = mapView_->viewForAnnotation(*marker)) {
    view->setImage(config.image);
    view->setFrame(platform::Rect{{0, 0}, config.size});
  }
}

void RouteMapView::setPointAnnotationConfig(AnnotationConfig config) {
  pointAnnotationConfig_ = std::move(config);
  applyConfig(point_, pointAnnotationConfig_);
  keepLabelsClearOfFlags();
}

void RouteMapView::setMaxValueAnnotationConfig(AnnotationConfig config) {
  maxValueAnnotationConfig_ = std::move(config);
  applyConfig(max_, maxValueAnnotationConfig_);
  keepLabelsClearOfFlags();
}

// Lifts each labelled marker just far enough that its box does not cover a flag. It works on the
// frames the map's views have now, so it has to run again whenever a marker, a flag, a size or the
// region changes.
void RouteMapView::keepLabelsClearOfFlags() const {
  std::vector<platform::Rect> flags;
  for (const auto& flag : {start_, finish_}) {
    if (!flag) continue;
    if (const auto view = mapView_->viewForAnnotation(*flag)) flags.push_back(view->frame());
  }
  for (const auto& marker : {point_, max_}) {
    if (!marker) continue;
    const auto view = mapView_->viewForAnnotation(*marker);
    if (!view) continue;
    const platform::Point offset = view->centerOffset();
    // Taking off the present offset gives the box as it would sit unraised. The lift is thus
    // worked out afresh each time, and can shrink back to 0 instead of adding to the last one.
    const platform::Rect onPoint = view->frame().offsetBy(-offset.x, -offset.y);
    // Raised above one flag, the box may reach the other (a round trip ends where it began).
    double lift = 0;
    // Repeats until a full pass raises nothing, since clearing one flag can push the box into one
    // already checked. Say the box spans y 70 to 100 and the flags 30 to 65 and 60 to 100, all
    // overlapping sideways. The first pass misses the upper flag and lifts by 100 - 60 + 2 = 42,
    // to 28 to 58; the second hits the upper flag and lifts by 72, to -2 to 28. It ends because
    // the lift only grows and has one possible value per flag.
    for (bool raised = true; raised;) {
      raised = false;
      for (const platform::Rect& flag : flags) {
        const double needed = onPoint.maxY() - flag.minY() + kLabelFlagGap;
        if (onPoint.offsetBy(0, -lift).intersects(flag) && needed > lift) {
          lift = needed;
          raised = true;
        }
      }
    }
    // Assigned only when it differs, so the frequent calls leave a label already in place
    // untouched.
    if (offset != platform::Point{0, -lift}) view->setCenterOffset(platform::Point{0, -lift});
  }
}

// How far above its coordinate a raised label can reach over a start flag, in points. With a flag
// 40 high anchored at its bottom (y = 1) and labels 30 and 25 high, it is 40 + 2 + 30 = 72.
// Without a start image the flag counts as 0.
double RouteMapView::raisedLabelReach() const {
  const double flagAbovePoint = startImage_ ? startImage_->size().height * flagAnchorPoint_.y : 0;
  const double label =
      std::max(pointAnnotationConfig_.size.height, maxValueAnnotationConfig_.size.height);
  return flagAbovePoint + kLabelFlagGap + label;
}

// --- regions

void RouteMapView::applyRegion(platform::CoordinateRegion region) {
  // The heading is read before the region is set and put back afterwards, so showing a new region
  // does not undo the map's turn.
  const double heading = mapView_->camera().heading;
  region.span.latitudeDelta = clampSpan(region.span.latitudeDelta);
  region.span.longitudeDelta = clampSpan(region.span.longitudeDelta);
  mapView_->setRegion(region);
  mapView_->setCamera(mapView_->camera().withHeading(heading));
}

void RouteMapView::showInitialRegion(platform::Coordinate2D center) {
  applyRegion(platform::regionWithDistance(center, kInitialRegionMeters, kInitialRegionMeters));
}

void RouteMapView::fitRoute(const Route& route) {
  platform::assertMainThread();
  // Without points the bounds are "min above max": no region to fit.
  if (route.locationPointsArray().empty()) return;
  const RouteAdditionalInfo& info = route.additionalInfo();
  // The origin stays at the smallest y and only the height grows, so all of the extra room lies
  // below the route: a box 1000 map points high becomes 1300, with the added 300 at the bottom.
  const platform::MapRect box = platform::MapRect::make(info.minX, info.minY, info.maxX - info.minX,
                                                        (info.maxY - info.minY) * kFitHeightGrowth);
  platform::CoordinateRegion region = platform::regionForMapRect(box);
  // Widens the region about its centre, on top of the growth above: the width ends up 1.7 times
  // the route's, the height roughly 1.3 * 1.7 = 2.2 times.
  region.span.latitudeDelta *= kFitSpanGrowth;
  region.span.longitudeDelta *= kFitSpanGrowth;
  applyRegion(paddedRegion(region));
}

platform::CoordinateRegion RouteMapView::paddedRegion(platform::CoordinateRegion region) const {
  const platform::EdgeInsets& pad = fitEdgePadding_;
  const platform::Rect b = bounds();
  const double width = b.width() - pad.left - pad.right;
  const double height = b.height() - pad.top - pad.bottom;
  // Insets that use up the whole view, or a view not yet given a size, would make the divisions
  // below meaningless, so the region is then used without padding.
  if (pad == platform::EdgeInsets{} || width <= 0 || height <= 0) return region;
  // In map points, where the map keeps one scale along both axes: the scale that fits the region
  // inside the padded area is the whole view's, and the view's centre moves so that the region
  // sits in the middle of what is left.
  const platform::MapRect wanted = platform::mapRectForRegion(region);
  // The larger ratio wins, so the region fits both ways. A view of 400 by 800 with insets of 100
  // at the top and 300 at the bottom leaves 400 by 400; a region of 4000 by 2000 map points needs
  // 10 and 5 map points per point, and 10 is taken.
  const double perPoint = std::max(wanted.size.width / width, wanted.size.height / height);
  const double midX = wanted.midX() + (pad.right - pad.left) / 2 * perPoint;
  // Map y grows southwards, so a larger bottom inset moves the view's centre south and the region
  // up the screen. In the example the shift is (300 - 100) / 2 * 10 = 1000 map points, or 100
  // points: the region's middle lands at 400 - 100 = 300, halfway between 100 and 500.
  const double midY = wanted.midY() + (pad.bottom - pad.top) / 2 * perPoint;
  const double shownWidth = perPoint * b.width();
  const double shownHeight = perPoint * b.height();
  return platform::regionForMapRect(platform::MapRect::make(
      midX - shownWidth / 2, midY - shownHeight / 2, shownWidth, shownHeight));
}

// Halves both spans about the present centre; applyRegion() keeps them from falling below the
// minimum, so repeated calls stop there.
void RouteMapView::zoomIn() {
  platform::CoordinateRegion region = mapView_->region();
  region.span.latitudeDelta *= 0.5;
  region.span.longitudeDelta *= 0.5;
  applyRegion(region);
}

void RouteMapView::zoomOut() {
  platform::CoordinateRegion region = mapView_->region();
  region.span.latitudeDelta *= 2;
  region.span.longitudeDelta *= 2;
  applyRegion(region);
}

// --- the user marker

void RouteMapView::updateUserLocation(const LocationPoint& point) {
  platform::assertMainThread();
  if (routeMapType_ == RouteMapType::viewRoute) return;
  if (user_) {
    const auto marker = user_;
    // The marker moves inside the animation block, so that it glides to the new fix rather than
    // jumping. The same marker is kept for all later fixes.
    platform::View::animate(kMarkerAnimationDuration, [&] {
      marker->setCoordinate(point.coordinate());
      marker->setHeading(point.heading());
    });
  } else {
    user_ =
        addMarker(point.coordinate(), point.heading(),
                  RouteMapAnnotationType::location(shouldRotateUserAnnotation_), locationImage_);
  }
  // The opening region is set once, at the first fix that arrives while following. Later fixes
  // only recentre the map, which leaves the zoom the user has chosen alone.
  if (!isInitialUserRegion_ && isFollowing(trackingMode_)) {
    showInitialRegion(point.coordinate());
    isInitialUserRegion_ = true;
  }
  if (isFollowing(trackingMode_)) mapView_->setCenter(point.coordinate(), true);
  // A stopping point still moves the marker, but the map and the marker's view keep the turn they
  // had.
  if (!point.pointType().isStopping()) updateHeading(point.heading());
}

// Lets either the map or the marker show the heading, not both. At heading 90, onWithHeading turns
// the camera to 90 and leaves the marker upright; in the other modes the camera goes to 0 and a
// marker that rotates turns by pi / 2 radians.
void RouteMapView::updateHeading(double heading) {
  const bool mapTurns = trackingMode_ == FollowUserTrackingMode::onWithHeading;
  const double target = mapTurns ? heading : 0;
  const platform::AffineTransform transform =
      !mapTurns && shouldRotateUserAnnotation_
          ? platform::AffineTransform::rotation(heading * std::numbers::pi / 180)
          : platform::AffineTransform::identity();
  // Skipped when the camera already has this heading, so a run of equal headings starts no new
  // camera animations.
  if (mapView_->camera().heading != target) {
    mapView_->setCamera(mapView_->camera().withHeading(target), true);
  }
  // There may be no marker yet, or no view for it on the map; the animation block then changes
  // nothing.
  const std::shared_ptr<platform::AnnotationView> view =
      user_ ? mapView_->viewForAnnotation(*user_) : nullptr;
  platform::View::animate(kMarkerAnimationDuration, 0, platform::AnimationOptions::curveLinear,
                          [&] {
                            if (view) view->setTransform(transform);
                          });
}

// --- the route

void RouteMapView::drawRouteLine(const Route& route) {
  if (routeMapType_ == RouteMapType::locationMonitoring || route.locationPointsArray().empty()) {
    return;
  }
  if (routeLine_) mapView_->removeOverlay(routeLine_);
  const auto& points = route.locationPointsArray();
  // The trip drawn last, grown since (its points are appended, never replaced): the new line
  // continues the last one instead of copying every point again (invariant 2).
  const bool grown = routeLine_ && routeLineRoute_ == route.routeID() &&
                     routeLine_->displayType() == routeDisplayType_ &&
                     routeLine_->colors() == gradientColors_ &&
                     routeLine_->pointCount() <= points.size() && routeLine_->pointCount() > 0 &&
                     points[routeLine_->pointCount() - 1] == routeLineLast_.lock();
  // The checks run in an order that matters: the count is known to be above 0 and within the new
  // points before it serves as an index. If the last line had 100 points and the route now has
  // 103, points[99] must be the very point that ended that line. A change of route, colours or
  // displayed value fails the test, and a new line is built from all the points.
  auto line = grown
                  ? GradientPolyline::continuing(*routeLine_, points)
                  : std::make_shared<GradientPolyline>(points, gradientColors_, routeDisplayType_);
  routeLineRoute_ = route.routeID();
  // Remembered for the next call, where it shows whether the route has merely grown.
  routeLineLast_ = points.back();
  const RouteAdditionalInfo& info = route.additionalInfo();
  const bool speed = routeDisplayType_ == RouteDisplayType::speed;
  // The range and width are set on every new line, continued or not, as the route's extremes may
  // have moved with its latest points. They are in place before the map receives the line.
  line->minValue = speed ? info.minSpeed : info.minElevation;
  line->maxValue = speed ? info.maxSpeed : info.maxElevation;
  line->lineWidthType = routeLineWidth_;
  routeLine_ = std::move(line);
  mapView_->addOverlay(routeLine_);
}

void RouteMapView::removeFlags() {
  if (start_) mapView_->removeAnnotation(start_);
  if (finish_) mapView_->removeAnnotation(finish_);
  // Forgetting the flags matters as much as taking them off the map: updateRouteLine() adds a
  // start flag only when none is remembered.
  start_.reset();
  finish_.reset();
}

void RouteMapView::addStartFlag(const Route& route) {
  start_ = addMarker(route.locationPointsArray().front()->coordinate(), 0,
                     RouteMapAnnotationType::start(flagAnchorPoint_), startImage_);
}

void RouteMapView::showRoute(const Route& route) {
  platform::assertMainThread();
  drawRouteLine(route);
  // The flags are made anew each time, as another route may begin and end elsewhere; a route
  // without points gets none.
  removeFlags();
  if (!route.locationPointsArray().empty()) {
    addStartFlag(route);
    finish_ = addMarker(route.locationPointsArray().back()->coordinate(), 0,
                        RouteMapAnnotationType::finish(flagAnchorPoint_), finishImage_);
  }
  fitRoute(route);
  // Comes last because the labels are measured against the new flags at the zoom the fitted region
  // has set.
  keepLabelsClearOfFlags();
}

// For a route still being recorded: it redraws the line and adds the start flag once there is a
// first point, but sets no finish flag and leaves the region alone.
void RouteMapView::updateRouteLine(const Route& route) {
  platform::assertMainThread();
  drawRouteLine(route);
  if (!route.locationPointsArray().empty() && !start_) {
    addStartFlag(route);
    keepLabelsClearOfFlags();
  }
}

void RouteMapView::showPlaceBeforeFirstFix(platform::Coordinate2D center) {
  platform::assertMainThread();
  if (isInitialUserRegion_ || isPlaceShownBeforeFirstFix_ || !isFollowing(trackingMode_)) return;
  showInitialRegion(center);  // invariant 3
  // Only this flag is set, not isInitialUserRegion_, so the first real fix still opens its own
  // region.
  isPlaceShownBeforeFirstFix_ = true;
}

void RouteMapView::clearRoute() {
  platform::assertMainThread();
  // The line stays remembered; the next drawing removes it again (harmlessly) and replaces it.
  if (routeLine_) mapView_->removeOverlay(routeLine_);
  removeFlags();
}

// --- point and maximum-value markers

void RouteMapView::showPointAnnotation(platform::AttributedString description,
                                       platform::Coordinate2D coordinate) {
  platform::assertMainThread();
  if (point_) {
    // The text first: assigning the coordinate is what makes the view show it.
    point_->setType(RouteMapAnnotationType::point(std::move(description)));
    point_->setCoordinate(coordinate);
  } else {
    point_ = addMarker(coordinate, 0, RouteMapAnnotationType::point(std::move(description)),
                       pointAnnotationConfig_.image);
  }
  keepLabelsClearOfFlags();
}

void RouteMapView::showMaxValueAnnotation(platform::AttributedString title,
                                          platform::AttributedString description,
                                          platform::Coordinate2D coordinate) {
  platform::assertMainThread();
  // Built before the branch because both paths need it; only one of them moves from it.
  RouteMapAnnotationType type =
      RouteMapAnnotationType::maxPoint(std::move(title), std::move(description));
  if (max_) {
    // The type goes first here too: the view's configure() runs during setCoordinate() and reads
    // the texts from the type.
    max_->setType(std::move(type));
    max_->setCoordinate(coordinate);
  } else {
    max_ = addMarker(coordinate, 0, std::move(type), maxValueAnnotationConfig_.image);
  }
  keepLabelsClearOfFlags();
}

void RouteMapView::removeMaxValueAnnotation() {
  platform::assertMainThread();
  if (max_) mapView_->removeAnnotation(max_);
  // With the marker forgotten, the next showMaxValueAnnotation() adds a new one rather than
  // updating one that is off the map.
  max_.reset();
}

std::shared_ptr<RouteMapAnnotation> RouteMapView::addMarker(
    platform::Coordinate2D coordinate, double heading, RouteMapAnnotationType type,
    std::shared_ptr<const platform::Image> image) {
  auto marker =
      std::make_shared<RouteMapAnnotation>(coordinate, heading, std::move(type), std::move(image));
  mapView_->addAnnotation(marker);
  return marker;
}

// --- gestures

void RouteMapView::didDragMap(platform::GestureRecognizer& recognizer) {
  // Acts once per drag, when the gesture ends; the states before that are ignored.
  if (routeMapType_ == RouteMapType::viewRouteNonInteractive ||
      recognizer.state() != platform::GestureRecognizerState::ended) {
    return;
  }
  setTrackingMode(FollowUserTrackingMode::off);
  // setTrackingMode() returns early when there is no user marker, so a map that is still turned is
  // set back to north here.
  if (mapView_->camera().heading != 0) mapView_->setCamera(mapView_->camera().withHeading(0));
  if (const auto owner = delegate()) owner->didUserDragMap();
}

// --- the map's delegate

std::shared_ptr<platform::OverlayRenderer> RouteMapView::rendererFor(
    platform::MapView&, const std::shared_ptr<platform::Overlay>& overlay) {
  // A gradient line gets the renderer that draws its colours; any other overlay falls back to the
  // platform's plain one.
  if (auto line = std::dynamic_pointer_cast<GradientPolyline>(overlay)) {
    return std::make_shared<GradidentPolylineRenderer>(std::move(line));
  }
  return std::make_shared<platform::OverlayRenderer>(overlay);
}

std::shared_ptr<platform::AnnotationView> RouteMapView::viewFor(
    platform::MapView& map, const std::shared_ptr<platform::Annotation>& annotation) {
  const auto marker = std::dynamic_pointer_cast<RouteMapAnnotation>(annotation);
  // Null for annotations that are not this view's own markers.
  if (!marker) return nullptr;
  const RouteMapAnnotationType::Case kind = marker->type().kind;
  // The text includes a flag's anchor, which RouteMapAnnotationView sets only while it is built. A
  // view reused under this identifier therefore already has the right anchor.
  const std::string identifier = marker->type().textualDescription();
  std::shared_ptr<platform::AnnotationView> reused = map.dequeueReusableAnnotationView(identifier);
  std::shared_ptr<platform::AnnotationView> view;
  if (kind == RouteMapAnnotationType::Case::maxPoint) {
    // The cast gives null both when nothing was waiting for reuse and when the view is of another
    // class; either way a new one is made.
    auto labelled = std::dynamic_pointer_cast<MaxValueMapAnnotationView>(reused);
    if (!labelled) {
      labelled = KVOPointMapAnnotationView::make<MaxValueMapAnnotationView>(annotation, identifier);
    }
    labelled->setCanShowCallout(false);
    labelled->setFrame(platform::Rect{{0, 0}, maxValueAnnotationConfig_.size});
    // Binding happens here for new and reused views alike: it fills the labels from this marker
    // and moves the observation to it.
    labelled->setAnnotation(annotation);
    return labelled;
  }
  if (kind == RouteMapAnnotationType::Case::point) {
    auto labelled = std::dynamic_pointer_cast<PointMapAnnotationView>(reused);
    if (!labelled) {
      labelled = KVOPointMapAnnotationView::make<PointMapAnnotationView>(annotation, identifier);
    }
    labelled->setCanShowCallout(false);
    labelled->setFrame(platform::Rect{{0, 0}, pointAnnotationConfig_.size});
    return labelled;
  }
  view = std::dynamic_pointer_cast<RouteMapAnnotationView>(reused);
  if (!view) view = std::make_shared<RouteMapAnnotationView>(annotation, identifier);
  view->setCanShowCallout(false);
  return view;
}

void RouteMapView::regionDidChange(platform::MapView&) {
  // Flags and labels keep their size on screen while the distance between their coordinates
  // changes with the zoom, so overlaps come and go.
  keepLabelsClearOfFlags();
}

void RouteMapView::didFinishRenderingMap(platform::MapView&, bool fullyRendered) {
  // A rendering pass that is not complete is not reported to the owner as loaded.
  if (!fullyRendered) return;
  if (const auto owner = delegate()) owner->didFinishLoading();
}

}  // namespace trellium
