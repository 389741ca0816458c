#include "platform/maps/overlay_renderer.hpp"

#include <cmath>
#include <optional>
#include <utility>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/image_context.hpp"

namespace platform {
namespace {

// Device-space edges of upright tiles move to the nearest pixel boundary: neighbours round their
// shared edge alike, so every pixel belongs to one tile whole. A clip between pixels would cover
// an edge pixel in part for each drawing, and a line's many strokes would pile up there into a
// different shade than its neighbours (or, drawn once, leave a paler seam).
Rect snappedToPixels(const Rect& rect, const AffineTransform& toDevice) {
  if (toDevice.b != 0 || toDevice.c != 0) return rect;
  const std::optional<AffineTransform> fromDevice = toDevice.inverted();
  if (!fromDevice) return rect;
  const Rect device = toDevice.apply(rect);
  const double left = std::round(device.minX());
  const double top = std::round(device.minY());
  return fromDevice->apply(
      Rect::make(left, top, std::round(device.maxX()) - left, std::round(device.maxY()) - top));
}

}  // namespace

OverlayRenderer::OverlayRenderer(std::shared_ptr<Overlay> overlay)
    : overlay_(std::move(overlay)), origin_(overlay_->boundingMapRect().origin) {
  if (overlay_->boundingMapRect().isNull()) origin_ = MapPoint{};
}

Point OverlayRenderer::pointForMapPoint(MapPoint point) const {
  return Point{point.x - origin_.x, point.y - origin_.y};
}

Rect OverlayRenderer::rectForMapRect(const MapRect& rect) const {
  const Point corner = pointForMapPoint(rect.origin);
  return Rect::make(corner.x, corner.y, rect.size.width, rect.size.height);
}

void OverlayRenderer::drawTile(const MapRect& tile, double zoomScale, GraphicsContext& context) {
  context.saveGState();
  context.clip(snappedToPixels(rectForMapRect(tile), context.currentTransform()));
  draw(tile, zoomScale, context);
  context.restoreGState();
}

PolylineRenderer::PolylineRenderer(std::shared_ptr<Polyline> polyline)
    : OverlayRenderer(polyline), polyline_(std::move(polyline)) {}

const Path* PolylineRenderer::path() const {
  const std::span<const MapPoint> points = polyline_->points();
  if (points.size() < 2) return nullptr;
  if (!path_) {
    Path path;
    path.reserve(points.size());
    path.moveTo(pointForMapPoint(points.front()));
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(pointForMapPoint(points[i]));
    path_ = std::move(path);
  }
  return &*path_;
}

void PolylineRenderer::draw(const MapRect&, double zoomScale, GraphicsContext& context) {
  const Path* line = path();
  if (line == nullptr) return;
  StrokeStyle style;
  style.lineWidth = lineWidth_ / zoomScale;
  style.lineCap = LineCap::round;
  style.lineJoin = LineJoin::round;
  context.stroke(*line, strokeColor_, style);
}

std::shared_ptr<const Image> renderOverlayTile(OverlayRenderer& renderer, const MapRect& tile,
                                               double zoomScale, double screenScale) {
  ImageContext canvas(Size{tile.size.width * zoomScale, tile.size.height * zoomScale}, screenScale);
  GraphicsContext& context = canvas.context();
  const Point corner = renderer.pointForMapPoint(tile.origin);
  context.scale(zoomScale, zoomScale);
  context.translate(-corner.x, -corner.y);
  renderer.drawTile(tile, zoomScale, context);
  return std::move(canvas).takeImage();
}

}  // namespace platform
