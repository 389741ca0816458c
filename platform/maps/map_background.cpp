#include "platform/maps/map_background.hpp"

#include <array>
#include <cmath>

#include "platform/graphics/color_asset_table.hpp"
#include "platform/graphics/graphics_context.hpp"
#include "platform/maps/map_zoom.hpp"

namespace platform {
namespace {

std::vector<MapTileKey> backgroundTiles(const MapViewport& viewport, const MapTileSource& source) {
  return tilesCovering(viewport.coveredMapRect(), backgroundZoomLevel(viewport, source),
                       kMaximumBackgroundTiles);
}

// Graticule steps, degrees, from coarse to fine; the finest whose lines stay this far apart
// on screen is drawn.
constexpr std::array kGraticuleSteps = {30.0,  10.0,  5.0,    2.0,    1.0,   0.5,
                                        0.2,   0.1,   0.05,   0.02,   0.01,  0.005,
                                        0.002, 0.001, 0.0005, 0.0002, 0.0001};
constexpr double kGraticuleSpacing = 64;  // points, at least

void drawGraticule(GraphicsContext& context, const MapViewport& viewport, const Color& color) {
  double step = kGraticuleSteps.front();
  for (const double candidate : kGraticuleSteps) {
    if (candidate / 360.0 * kMapWorldSize * viewport.zoomScale < kGraticuleSpacing) break;
    step = candidate;
  }
  const MapRect covered = viewport.coveredMapRect();
  const Coordinate2D northWest = coordinateForMapPoint(covered.origin);
  const Coordinate2D southEast = coordinateForMapPoint(MapPoint{covered.maxX(), covered.maxY()});
  const MapPoint origin = viewport.center;
  Path lines;
  for (double lon = std::ceil(northWest.longitude / step) * step; lon <= southEast.longitude;
       lon += step) {
    const double x = mapPointForCoordinate({0, lon}).x - origin.x;
    lines.moveTo(Point{x, covered.minY() - origin.y});
    lines.lineTo(Point{x, covered.maxY() - origin.y});
  }
  for (double lat = std::ceil(southEast.latitude / step) * step; lat <= northWest.latitude;
       lat += step) {
    const double y = mapPointForCoordinate({lat, 0}).y - origin.y;
    lines.moveTo(Point{covered.minX() - origin.x, y});
    lines.lineTo(Point{covered.maxX() - origin.x, y});
  }
  context.saveGState();
  context.concatenate(viewport.transformFromMapSpace(origin));
  StrokeStyle style;
  style.lineWidth = 1 / viewport.zoomScale;  // one point
  context.stroke(lines, color, style);
  context.restoreGState();
}

}  // namespace

const MapPalette& MapPalette::fromAssets() {
  static const MapPalette palette = [] {
    const ColorAssetTable& assets = ColorAssetTable::main();
    return MapPalette{assets.require("mapStandardFill"), assets.require("mapMutedStandardFill"),
                      assets.require("mapSatelliteFill"), assets.require("mapHybridFill"),
                      assets.require("mapGraticule")};
  }();
  return palette;
}

const DynamicColor& MapPalette::fill(MapType type) const {
  switch (type) {
    case MapType::mutedStandard:
      return mutedStandard;
    case MapType::satellite:
    case MapType::satelliteFlyover:
      return satellite;
    case MapType::hybrid:
    case MapType::hybridFlyover:
      return hybrid;
    default:
      return standard;
  }
}

int backgroundZoomLevel(const MapViewport& viewport, const MapTileSource& source) {
  const int nearest = nearestZoomLevel(viewport.zoomScale);
  return std::clamp(nearest, source.minimumZoomLevel(), source.maximumZoomLevel());
}

bool drawMapBackground(GraphicsContext& context, const MapViewport& viewport, MapType type,
                       bool dark, const MapPalette& palette, MapTileSource* tiles) {
  const Rect bounds = Rect::make(0, 0, viewport.size.width, viewport.size.height);
  context.fillRect(bounds, palette.fill(type).resolved(dark));
  drawGraticule(context, viewport, palette.graticule.resolved(dark));
  if (tiles == nullptr) return true;
  bool complete = true;
  for (const MapTileKey& key : backgroundTiles(viewport, *tiles)) {
    const MapTileSource::Lookup found = tiles->tile(key);
    complete = complete && !found.pending;
    if (!found.image) continue;
    const MapRect rect = mapRectForTile(key);
    // One point of overlap with the next tiles, so their edges leave no seam.
    const double overlap = 1 / viewport.zoomScale;
    context.saveGState();
    context.concatenate(viewport.transformFromMapSpace(rect.origin));
    context.drawImage(*found.image,
                      Rect::make(0, 0, rect.size.width + overlap, rect.size.height + overlap));
    context.restoreGState();
  }
  return complete;
}

bool requestBackgroundTiles(const MapViewport& viewport, MapTileSource& tiles) {
  bool complete = true;
  for (const MapTileKey& key : backgroundTiles(viewport, tiles)) {
    complete = !tiles.tile(key).pending && complete;
  }
  return complete;
}

}  // namespace platform
