#pragma once

// MapView: a map drawn through Cairo. Under everything the background (the plain fill of its map
// type, a graticule and the tiles a source has at hand), over it the overlays, drawn tile by
// tile by their renderers, and on top the annotation views, which are ordinary subviews.
//
// Invariants:
//  1. region() is exactly the last finite region set; a region with a non-finite number is
//     ignored. The aspect fit (fitRegion) is applied only when drawing and placing annotation
//     views, so the whole region stays visible whatever the view's shape.
//  2. The delegate's rendererFor is asked once per added overlay; the renderer lives until the
//     overlay is removed.
//  3. addAnnotation makes the annotation's view at once through the delegate's viewFor (whether
//     or not the coordinate is on screen), assigns the annotation to it, adds it as a subview,
//     places it and then reports didAdd. A removed annotation's view waits in the reuse pool of
//     its identifier until dequeueReusableAnnotationView hands it out again.
//  4. Annotation views are placed (their layer position on the annotation's point) after every
//     change of region, camera, bounds size or coordinate.
//  5. Overlays are drawn tile by tile: the covered map rect is cut into the tiles of the nearest
//     whole zoom level, and for each tile that meets an overlay's bounding rect its renderer
//     draws into a context set up in the renderer's space and clipped to the tile.
//  6. A render pass follows each draw, each change of what a map in a window shows, and the
//     arrival of tiles a pass was waiting for, on the main queue: it asks for the background
//     tiles the view needs and reports didFinishRenderingMap, fully rendered when none of them is
//     still on its way. At most one pass is queued at a time.
//  7. Animated changes of region, centre and camera are recorded through the view layer's
//     animator; their end state applies at once.
// Main thread only.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/maps/annotation_view.hpp"
#include "platform/maps/map_background.hpp"
#include "platform/maps/map_camera.hpp"
#include "platform/maps/map_type.hpp"
#include "platform/maps/map_viewport.hpp"
#include "platform/maps/overlay_renderer.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class MapView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

/// What a map asks of its owner and tells it. Every member has a neutral default.
class MapViewDelegate {
 public:
  virtual ~MapViewDelegate() = default;
  /// The renderer of an overlay; the default draws nothing.
  virtual std::shared_ptr<OverlayRenderer> rendererFor(MapView& map,
                                                       const std::shared_ptr<Overlay>& overlay);
  /// The view of an annotation; none leaves the annotation unmarked.
  virtual std::shared_ptr<AnnotationView> viewFor(MapView& map,
                                                  const std::shared_ptr<Annotation>& annotation) {
    return nullptr;
  }
  virtual void didAdd(MapView& map, const std::vector<std::shared_ptr<AnnotationView>>& views) {}
  /// The part of the world shown moved, zoomed or was resized; the annotation views stand at
  /// their new places.
  virtual void regionDidChange(MapView& map) {}
  virtual void didFinishRenderingMap(MapView& map, bool fullyRendered) {}
};

class MapView : public View, public MapTileObserver {
 public:
  /// Use create(): the map's own gestures are attached once the view is shared.
  explicit MapView(const Rect& frame);
  ~MapView() override;
  static std::shared_ptr<MapView> create(const Rect& frame = {});

  std::shared_ptr<MapViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<MapViewDelegate> delegate) { delegate_ = std::move(delegate); }

  MapType mapType() const { return mapType_; }
  void setMapType(MapType type);

  // --- interaction and display switches (kept as state; the map's gestures obey the first two)
  bool isZoomEnabled() const { return zoomEnabled_; }
  void setZoomEnabled(bool on) { zoomEnabled_ = on; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool on) { scrollEnabled_ = on; }
  bool isRotateEnabled() const { return rotateEnabled_; }
  void setRotateEnabled(bool on) { rotateEnabled_ = on; }
  bool isPitchEnabled() const { return pitchEnabled_; }
  void setPitchEnabled(bool on) { pitchEnabled_ = on; }
  bool showsCompass() const { return showsCompass_; }
  void setShowsCompass(bool on) { showsCompass_ = on; }
  bool showsBuildings() const { return showsBuildings_; }
  void setShowsBuildings(bool on) { showsBuildings_ = on; }
  bool showsScale() const { return showsScale_; }
  void setShowsScale(bool on) { showsScale_ = on; }
  bool showsPointsOfInterest() const { return showsPointsOfInterest_; }
  void setShowsPointsOfInterest(bool on) { showsPointsOfInterest_ = on; }
  bool showsTraffic() const { return showsTraffic_; }
  void setShowsTraffic(bool on) { showsTraffic_ = on; }
  bool showsUserLocation() const { return showsUserLocation_; }
  void setShowsUserLocation(bool on) { showsUserLocation_ = on; }

  /// Where the platform knows the user to be; none before a fix has reached the map.
  const std::optional<Coordinate2D>& userLocation() const { return userLocation_; }
  void setUserLocation(std::optional<Coordinate2D> coordinate) { userLocation_ = coordinate; }

  // --- what the map shows
  const CoordinateRegion& region() const { return region_; }
  void setRegion(const CoordinateRegion& region, bool animated = false);
  Coordinate2D centerCoordinate() const { return region_.center; }
  void setCenter(Coordinate2D center, bool animated = false);
  const MapCamera& camera() const { return camera_; }
  void setCamera(const MapCamera& camera, bool animated = false);
  /// The region fitted to the view (see invariant 1) with the camera's heading.
  MapViewport viewport() const;
  /// The map rect under the view, not turned.
  MapRect visibleMapRect() const { return viewport().mapRect(); }
  Point pointForCoordinate(Coordinate2D coordinate) const;
  Coordinate2D coordinateForPoint(Point point) const;

  // --- overlays
  void addOverlay(const std::shared_ptr<Overlay>& overlay);
  void removeOverlay(const std::shared_ptr<Overlay>& overlay);
  /// In drawing order.
  std::vector<std::shared_ptr<Overlay>> overlays() const;
  std::shared_ptr<OverlayRenderer> rendererFor(const std::shared_ptr<Overlay>& overlay) const;

  // --- annotations
  void addAnnotation(const std::shared_ptr<Annotation>& annotation);
  void removeAnnotation(const std::shared_ptr<Annotation>& annotation);
  std::vector<std::shared_ptr<Annotation>> annotations() const;
  std::shared_ptr<AnnotationView> viewForAnnotation(const Annotation& annotation) const;
  /// A view waiting in the reuse pool under the identifier, after its prepareForReuse().
  std::shared_ptr<AnnotationView> dequeueReusableAnnotationView(const std::string& identifier);

  // --- the background
  /// The tile source to draw from; none (the plain map) until its owner hands it one.
  const std::shared_ptr<MapTileSource>& tileSource() const { return tileSource_; }
  void setTileSource(std::shared_ptr<MapTileSource> source);
  /// Reports didFinishRenderingMap as a render pass would (for tests and hosts that need the
  /// event without drawing).
  void reportRendering(bool fullyRendered);

  // --- the map's own gestures: a one-finger pan moves the centre, a pinch scales the span
  const std::shared_ptr<PanGestureRecognizer>& panRecognizer() const { return pan_; }
  const std::shared_ptr<PinchGestureRecognizer>& pinchRecognizer() const { return pinch_; }

  void draw(GraphicsContext& context, const Rect& rect) override;
  void layoutSubviews() override;
  void didMoveToWindow() override;
  void traitCollectionDidChange(const TraitCollection& previous) override;
  void mapTilesDidArrive() override;

 private:
  struct OverlayEntry {
    std::shared_ptr<Overlay> overlay;
    std::shared_ptr<OverlayRenderer> renderer;
  };
  struct AnnotationEntry {
    std::shared_ptr<Annotation> annotation;
    std::shared_ptr<AnnotationView> view;
    AnnotationObservation observation;
  };

  void attachGestures();
  void handlePan();
  void handlePinch();
  void regionDidChange();
  void placeAnnotationView(const AnnotationEntry& entry) const;
  void placeAnnotationViews() const;
  void drawOverlays(GraphicsContext& context, const MapViewport& viewport) const;
  void scheduleRenderPass();
  void runRenderPass();
  void recordAnimation();

  std::weak_ptr<MapViewDelegate> delegate_;
  MapType mapType_ = MapType::standard;
  bool zoomEnabled_ = true;
  bool scrollEnabled_ = true;
  bool rotateEnabled_ = true;
  bool pitchEnabled_ = true;
  bool showsCompass_ = true;
  bool showsBuildings_ = true;
  bool showsScale_ = false;
  bool showsPointsOfInterest_ = true;
  bool showsTraffic_ = false;
  bool showsUserLocation_ = false;
  std::optional<Coordinate2D> userLocation_;
  CoordinateRegion region_;
  MapCamera camera_;
  std::vector<OverlayEntry> overlays_;
  std::vector<AnnotationEntry> annotations_;
  std::map<std::string, std::vector<std::shared_ptr<AnnotationView>>> reusePool_;
  std::shared_ptr<MapTileSource> tileSource_;
  bool observingTiles_ = false;
  bool renderPassQueued_ = false;
  bool awaitingTiles_ = false;  // the last pass found tiles on their way
  std::shared_ptr<PanGestureRecognizer> pan_;
  std::shared_ptr<PinchGestureRecognizer> pinch_;
  MapPoint panStartCenter_;
  CoordinateSpan pinchStartSpan_;
};

}  // namespace platform
