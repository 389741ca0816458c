/*
 * Shows a map region with overlays and annotation views, and moves it by pan and pinch. Changes of
 * region, centre or camera are stored first and then pass through regionDidChange(), which places
 * the views, asks for a redraw and tells the delegate. Drawing paints the background, then the
 * overlays, and queues a render pass. That pass, on the main queue, requests background tiles and
 * reports whether the picture is complete; while tiles are awaited, their arrival starts another
 * round.
 */
#include "platform/maps/map_view.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/foundation/dispatch_queue.hpp"
#include "platform/foundation/main_thread.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/maps/map_zoom.hpp"
#include "platform/ui/pan_gesture_recognizer.hpp"
#include "platform/ui/pinch_gesture_recognizer.hpp"

namespace platform {
namespace {

// How long the map's animated moves are recorded as taking.
constexpr TimeInterval kMoveAnimationDuration = 0.3;  // seconds

// The most overlay tiles one drawing visits (a turned phone view at the nearest level needs ~40).
constexpr std::size_t kMaximumOverlayTiles = 1024;

// The spans a pinch can reach, degrees.
constexpr double kMinimumPinchSpan = 0.00001;
constexpr double kMaximumLatitudeSpan = 180;
constexpr double kMaximumLongitudeSpan = 360;

bool isFinite(Coordinate2D c) {
  return std::isfinite(c.latitude) && std::isfinite(c.longitude);
}

}  // namespace

std::shared_ptr<OverlayRenderer> MapViewDelegate::rendererFor(
    MapView&, const std::shared_ptr<Overlay>& overlay) {
  return std::make_shared<OverlayRenderer>(overlay);
}

MapView::MapView(const Rect& frame) : View(frame), region_(regionForMapRect(MapRect::world())) {
  // The centre is kept twice, in region_ and camera_; every setter that changes one must write the
  // other.
  camera_.centerCoordinate = region_.center;
  setClipsToBounds(true);
}

MapView::~MapView() = default;

std::shared_ptr<MapView> MapView::create(const Rect& frame) {
  auto map = std::make_shared<MapView>(frame);
  // A map made by the constructor alone has no gestures. They are attached once make_shared has
  // returned, when the map can hand out shared pointers to itself.
  map->attachGestures();
  return map;
}

void MapView::attachGestures() {
  // The handler finds the map through the recognizer. Capturing a shared pointer to the map would
  // form a cycle, since the map holds pan_.
  pan_ = std::make_shared<PanGestureRecognizer>([](GestureRecognizer& recognizer) {
    if (auto map = std::dynamic_pointer_cast<MapView>(recognizer.view())) map->handlePan();
  });
  pan_->setMaximumNumberOfTouches(1);
  addGestureRecognizer(pan_);
  pinch_ = std::make_shared<PinchGestureRecognizer>([](GestureRecognizer& recognizer) {
    if (auto map = std::dynamic_pointer_cast<MapView>(recognizer.view())) map->handlePinch();
  });
  addGestureRecognizer(pinch_);
}

void MapView::handlePan() {
  if (!scrollEnabled_) return;
  if (pan_->state() == GestureRecognizerState::began) {
    // Each step is worked out from this centre, not from the one the previous step left, so the
    // drag is not applied twice.
    panStartCenter_ = mapPointForCoordinate(region_.center);
  }
  if (pan_->state() != GestureRecognizerState::began &&
      pan_->state() != GestureRecognizerState::changed) {
    return;
  }
  // The map follows the finger: the centre moves against the drag, turned back into map space.
  const Point moved = pan_->translation(this);
  // Dividing by zoomScale turns points into map points: at scale 0.5 and heading 0, a drag of 100
  // points to the right moves the centre 200 map points west.
  const double scale = viewport().zoomScale;
  const Size inMap = AffineTransform::rotation(camera_.heading * std::numbers::pi / 180)
                         .apply(Size{moved.x / scale, moved.y / scale});
  const MapPoint center{panStartCenter_.x - inMap.width, panStartCenter_.y - inMap.height};
  setCenter(coordinateForMapPoint(center));
}

void MapView::handlePinch() {
  if (!zoomEnabled_) return;
  // The pinch scale is applied to this starting span on each step, so the factors do not pile up.
  if (pinch_->state() == GestureRecognizerState::began) pinchStartSpan_ = region_.span;
  if (pinch_->state() != GestureRecognizerState::began &&
      pinch_->state() != GestureRecognizerState::changed) {
    return;
  }
  const double scale = pinch_->scale();
  // Refuses NaN as well as zero and negative scales before the divisions below.
  if (!(scale > 0)) return;
  // Fingers spreading apart zoom in: the span shrinks by the spread's factor.
  CoordinateRegion region = region_;
  // A starting span of 10 degrees at scale 2 becomes 5; at scale 0.01 it would be 1000 and is held
  // at 180 for latitude and 360 for longitude.
  region.span.latitudeDelta =
      std::clamp(pinchStartSpan_.latitudeDelta / scale, kMinimumPinchSpan, kMaximumLatitudeSpan);
  region.span.longitudeDelta =
      std::clamp(pinchStartSpan_.longitudeDelta / scale, kMinimumPinchSpan, kMaximumLongitudeSpan);
  setRegion(region);
}

void MapView::setMapType(MapType type) {
  assertMainThread();
  mapType_ = type;
  setNeedsDisplay();
  if (window() != nullptr) scheduleRenderPass();
}

void MapView::setRegion(const CoordinateRegion& region, bool animated) {
  assertMainThread();
  // A region that is not finite changes nothing, and the delegate is not told.
  if (!region.isFinite()) return;
  region_ = region;
  camera_.centerCoordinate = region.center;
  if (animated) recordAnimation();
  regionDidChange();
}

void MapView::setCenter(Coordinate2D center, bool animated) {
  assertMainThread();
  if (!isFinite(center)) return;
  region_.center = center;
  camera_.centerCoordinate = center;
  if (animated) recordAnimation();
  regionDidChange();
}

void MapView::setCamera(const MapCamera& camera, bool animated) {
  assertMainThread();
  // One bad value refuses the whole camera, so centre and heading never come from different
  // requests.
  if (!isFinite(camera.centerCoordinate) || !std::isfinite(camera.heading) ||
      !std::isfinite(camera.pitch)) {
    return;
  }
  camera_ = camera;
  // Only the centre is carried over to the region; the span, and with it the zoom, stays. The
  // heading takes effect through viewport().
  region_.center = camera.centerCoordinate;
  if (animated) recordAnimation();
  regionDidChange();
}

void MapView::recordAnimation() {
  // The end state is already applied; the record says the move was animated.
  View::animate(kMoveAnimationDuration, [] {});
}

void MapView::regionDidChange() {
  // Reads the new region through viewport(), so callers must store their change first. The
  // delegate comes last, with the views already in place; if it moves the map from its callback,
  // this method runs again.
  placeAnnotationViews();
  setNeedsDisplay();
  if (window() != nullptr) scheduleRenderPass();
  if (const auto owner = delegate()) owner->regionDidChange(*this);
}

MapViewport MapView::viewport() const {
  // Computed anew on each call, so it follows the region, the bounds and the heading without any
  // cache to refresh.
  return fitRegion(region_, bounds().size, camera_.heading);
}

Point MapView::pointForCoordinate(Coordinate2D coordinate) const {
  return viewport().pointForMapPoint(mapPointForCoordinate(coordinate));
}

Coordinate2D MapView::coordinateForPoint(Point point) const {
  return coordinateForMapPoint(viewport().mapPointForPoint(point));
}

void MapView::addOverlay(const std::shared_ptr<Overlay>& overlay) {
  assertMainThread();
  if (!overlay) return;
  // Overlays are compared by identity: the same object is added once, while two equal ones are
  // both kept.
  if (std::any_of(overlays_.begin(), overlays_.end(),
                  [&](const OverlayEntry& e) { return e.overlay == overlay; })) {
    return;
  }
  std::shared_ptr<OverlayRenderer> renderer;
  if (const auto owner = delegate()) renderer = owner->rendererFor(*this, overlay);
  // Covers both a missing delegate and one that returns null; drawOverlays() uses the renderer
  // without a null check.
  if (!renderer) renderer = std::make_shared<OverlayRenderer>(overlay);
  overlays_.push_back(OverlayEntry{overlay, std::move(renderer)});
  setNeedsDisplay();
}

void MapView::removeOverlay(const std::shared_ptr<Overlay>& overlay) {
  assertMainThread();
  std::erase_if(overlays_, [&](const OverlayEntry& e) { return e.overlay == overlay; });
  setNeedsDisplay();
}

std::vector<std::shared_ptr<Overlay>> MapView::overlays() const {
  std::vector<std::shared_ptr<Overlay>> all;
  for (const OverlayEntry& entry : overlays_) all.push_back(entry.overlay);
  return all;
}

std::shared_ptr<OverlayRenderer> MapView::rendererFor(
    const std::shared_ptr<Overlay>& overlay) const {
  for (const OverlayEntry& entry : overlays_) {
    if (entry.overlay == overlay) return entry.renderer;
  }
  return nullptr;
}

void MapView::addAnnotation(const std::shared_ptr<Annotation>& annotation) {
  assertMainThread();
  if (!annotation) return;
  if (std::any_of(annotations_.begin(), annotations_.end(),
                  [&](const AnnotationEntry& e) { return e.annotation == annotation; })) {
    return;
  }
  AnnotationEntry entry{annotation, nullptr, {}};
  const auto owner = delegate();
  if (owner) entry.view = owner->viewFor(*this, annotation);
  // Without a delegate, or when it gives no view, the annotation is still listed but shows nothing
  // and is not observed.
  if (entry.view) {
    entry.view->setAnnotation(annotation);
    addSubview(entry.view);
    placeAnnotationView(entry);
    // The callback holds the map weakly and the annotation as a bare address that is compared,
    // never dereferenced, so it keeps neither alive. It searches for the entry each time because
    // entries move as the vector changes.
    entry.observation = annotation->observeCoordinate(
        [weakMap = std::weak_ptr<View>(weak_from_this()), key = annotation.get()] {
          const auto map = std::static_pointer_cast<MapView>(weakMap.lock());
          if (!map) return;
          for (const AnnotationEntry& e : map->annotations_) {
            if (e.annotation.get() == key) map->placeAnnotationView(e);
          }
        });
  }
  // Kept aside because the entry is moved away next. The delegate is told only once the entry is
  // listed, so it can already look the annotation up.
  const std::shared_ptr<AnnotationView> view = entry.view;
  annotations_.push_back(std::move(entry));
  if (owner && view) owner->didAdd(*this, {view});
}

void MapView::removeAnnotation(const std::shared_ptr<Annotation>& annotation) {
  assertMainThread();
  const auto found =
      std::find_if(annotations_.begin(), annotations_.end(),
                   [&](const AnnotationEntry& e) { return e.annotation == annotation; });
  if (found == annotations_.end()) return;
  if (const std::shared_ptr<AnnotationView> view = found->view) {
    view->removeFromSuperview();
    // The pool takes over ownership under the view's identifier. A view without one could not be
    // asked for again and is let go.
    if (!view->reuseIdentifier().empty()) reusePool_[view->reuseIdentifier()].push_back(view);
  }
  annotations_.erase(found);
}

std::vector<std::shared_ptr<Annotation>> MapView::annotations() const {
  std::vector<std::shared_ptr<Annotation>> all;
  for (const AnnotationEntry& entry : annotations_) all.push_back(entry.annotation);
  return all;
}

std::shared_ptr<AnnotationView> MapView::viewForAnnotation(const Annotation& annotation) const {
  for (const AnnotationEntry& entry : annotations_) {
    // The result is null both for an annotation the map does not hold and for one without a view.
    if (entry.annotation.get() == &annotation) return entry.view;
  }
  return nullptr;
}

std::shared_ptr<AnnotationView> MapView::dequeueReusableAnnotationView(
    const std::string& identifier) {
  const auto found = reusePool_.find(identifier);
  if (found == reusePool_.end() || found->second.empty()) return nullptr;
  // Taken out of the pool before it is handed over, so one view cannot serve two annotations. The
  // view put back last goes out first.
  std::shared_ptr<AnnotationView> view = std::move(found->second.back());
  found->second.pop_back();
  view->prepareForReuse();
  return view;
}

void MapView::placeAnnotationView(const AnnotationEntry& entry) const {
  if (!entry.view) return;
  const Point offset = entry.view->centerOffset();
  // The offset is in view points, added after projection: a coordinate at (100, 50) with offset
  // (0, -20) puts the view's centre at (100, 30), whatever the zoom.
  entry.view->setCenter(
      pointForCoordinate(entry.annotation->coordinate()).offsetBy(offset.x, offset.y));
}

void MapView::placeAnnotationViews() const {
  // One viewport serves all the views, since the framing is the same for each.
  const MapViewport now = viewport();
  for (const AnnotationEntry& entry : annotations_) {
    if (!entry.view) continue;
    const MapPoint point = mapPointForCoordinate(entry.annotation->coordinate());
    const Point offset = entry.view->centerOffset();
    entry.view->setCenter(now.pointForMapPoint(point).offsetBy(offset.x, offset.y));
  }
}

void MapView::setTileSource(std::shared_ptr<MapTileSource> source) {
  assertMainThread();
  tileSource_ = std::move(source);
  // Makes the next render pass register with the new source. The old one may still send a notice,
  // which at most causes a redraw.
  observingTiles_ = false;
  setNeedsDisplay();
  if (window() != nullptr) scheduleRenderPass();
}

void MapView::layoutSubviews() {
  // The bounds feed viewport(), so a new size moves every annotation's place.
  placeAnnotationViews();
  // A new size shows another part of the world around the same centre.
  if (const auto owner = delegate()) owner->regionDidChange(*this);
}

void MapView::didMoveToWindow() {
  // Changes made outside a window queue no pass of their own; this one catches up with them.
  if (window() != nullptr) scheduleRenderPass();
}

void MapView::traitCollectionDidChange(const TraitCollection&) {
  // The dark style is read while drawing, so a redraw is enough to follow it.
  setNeedsDisplay();
}

void MapView::draw(GraphicsContext& context, const Rect&) {
  assertMainThread();
  const MapViewport now = viewport();
  drawMapBackground(context, now, mapType_, traitCollection().isDark(), MapPalette::fromAssets(),
                    tileSource_.get());
  drawOverlays(context, now);
  // Covers redraws asked for without a pass, such as after a style or overlay change. If one is
  // already queued, this adds nothing.
  scheduleRenderPass();
}

void MapView::drawOverlays(GraphicsContext& context, const MapViewport& viewport) const {
  const MapRect covered = viewport.coveredMapRect();
  const int level = nearestZoomLevel(viewport.zoomScale);
  for (const OverlayEntry& entry : overlays_) {
    // Limits the work to what is both visible and inside the overlay's bounds. A part that needs
    // more than kMaximumOverlayTiles gives an empty list, so nothing of it is drawn.
    const std::optional<MapRect> part = covered.intersection(entry.overlay->boundingMapRect());
    if (!part) continue;
    for (const MapTileKey& key : tilesCovering(*part, level, kMaximumOverlayTiles)) {
      // State is saved for each tile, so the transforms do not multiply up and a renderer's
      // settings do not reach the next tile.
      context.saveGState();
      context.concatenate(viewport.transformFromMapSpace(entry.renderer->spaceOrigin()));
      entry.renderer->drawTile(mapRectForTile(key), viewport.zoomScale, context);
      context.restoreGState();
    }
  }
}

void MapView::scheduleRenderPass() {
  std::weak_ptr<View> weakMap = weak_from_this();
  // The flag is set only when a task can follow: without a shared owner the task could not reach
  // the map to clear it, and later passes would be blocked.
  if (renderPassQueued_ || weakMap.expired()) return;
  renderPassQueued_ = true;
  DispatchQueue::main().async([weakMap = std::move(weakMap)] {
    if (const auto map = std::static_pointer_cast<MapView>(weakMap.lock())) map->runRenderPass();
  });
}

void MapView::runRenderPass() {
  // Cleared first, so a change the delegate makes during this pass can queue another.
  renderPassQueued_ = false;
  bool complete = true;
  if (tileSource_) {
    // Registering comes before the request, so a tile that arrives right after it is still
    // announced to this map. The flag keeps later passes from registering again.
    if (!observingTiles_) {
      tileSource_->addObserver(std::static_pointer_cast<MapView>(shared_from_this()));
      observingTiles_ = true;
    }
    complete = requestBackgroundTiles(viewport(), *tileSource_);
  }
  // Stored before the delegate is told. With no tile source the pass counts as complete and
  // nothing is awaited.
  awaitingTiles_ = !complete;
  reportRendering(complete);
}

void MapView::mapTilesDidArrive() {
  // A source tells all its observers, so a map whose last pass was complete ignores the notice.
  if (!awaitingTiles_) return;
  setNeedsDisplay();
  scheduleRenderPass();
}

void MapView::reportRendering(bool fullyRendered) {
  if (const auto owner = delegate()) owner->didFinishRenderingMap(*this, fullyRendered);
}

}  // namespace platform
