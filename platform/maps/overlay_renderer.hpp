#pragma once

// OverlayRenderer: draws one overlay, one tile at a time.
//
// The renderer's space is the map in map points counted from the origin of the overlay's
// bounding rect (small numbers, so paths keep their precision). A map draws a tile by handing
// draw() a context already set up in that space at its zoom scale (scale(s) after translating
// to the tile) and clipped to the tile; a line width of w / s map units then strokes w points.

#include <memory>
#include <optional>

#include "platform/graphics/color.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/path.hpp"
#include "platform/maps/overlay.hpp"

namespace platform {

class GraphicsContext;

class OverlayRenderer {
 public:
  explicit OverlayRenderer(std::shared_ptr<Overlay> overlay);
  virtual ~OverlayRenderer() = default;
  OverlayRenderer(const OverlayRenderer&) = delete;
  OverlayRenderer& operator=(const OverlayRenderer&) = delete;

  const std::shared_ptr<Overlay>& overlay() const { return overlay_; }

  /// The map point at the origin of the renderer's space.
  MapPoint spaceOrigin() const { return origin_; }
  Point pointForMapPoint(MapPoint point) const;
  Rect rectForMapRect(const MapRect& rect) const;

  /// Draws the part of the overlay inside `mapRect` at `zoomScale` (screen points per map point)
  /// into `context`, which is in the renderer's space. The base draws nothing.
  virtual void draw(const MapRect& mapRect, double zoomScale, GraphicsContext& context) {}

  /// Clips `context` (in the renderer's space) to the tile, its edges on the nearest device
  /// pixel boundaries when the context is upright, and draws it.
  void drawTile(const MapRect& tile, double zoomScale, GraphicsContext& context);

 private:
  std::shared_ptr<Overlay> overlay_;
  MapPoint origin_;  // of the overlay's bounding rect when the renderer was made
};

/// Strokes a polyline in one colour.
class PolylineRenderer : public OverlayRenderer {
 public:
  explicit PolylineRenderer(std::shared_ptr<Polyline> polyline);

  const Polyline& polyline() const { return *polyline_; }
  /// The line in the renderer's space, built on first use; nothing for fewer than two points.
  const Path* path() const;

  Color strokeColor() const { return strokeColor_; }
  void setStrokeColor(Color color) { strokeColor_ = color; }
  double lineWidth() const { return lineWidth_; }  // screen points
  void setLineWidth(double points) { lineWidth_ = points; }

  void draw(const MapRect& mapRect, double zoomScale, GraphicsContext& context) override;

 private:
  std::shared_ptr<Polyline> polyline_;
  mutable std::optional<Path> path_;
  Color strokeColor_ = Color::black();
  double lineWidth_ = 1;
};

/// A picture of one tile of an overlay: `tile` drawn at `zoomScale` from its top-left corner,
/// `screenScale` pixels per point, with the renderer's context set up as a map sets it.
std::shared_ptr<const Image> renderOverlayTile(OverlayRenderer& renderer, const MapRect& tile,
                                               double zoomScale, double screenScale);

}  // namespace platform
