#include "platform/maps/map_background.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <utility>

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
  // Lines lie on the world, as the tiles do: a view far wider than the world (a trip with a
  // wild coordinate) still draws at most 360 / 30 meridians, never one per step of its width.
  const std::optional<MapRect> shown = viewport.coveredMapRect().intersection(MapRect::world());
  if (!shown) return;
  const Coordinate2D northWest = coordinateForMapPoint(shown->origin);
  const Coordinate2D southEast = coordinateForMapPoint(MapPoint{shown->maxX(), shown->maxY()});
  const MapPoint origin = viewport.center;
  Path lines;
  // Counted in whole steps, so that each line is one multiple of the step from the last.
  const auto multiples = [step](double from, double to) {
    return std::pair{std::ceil(from / step), std::floor(to / step)};
  };
  for (auto [n, last] = multiples(northWest.longitude, southEast.longitude); n <= last; ++n) {
    const double x = mapPointForCoordinate({0, n * step}).x - origin.x;
    lines.moveTo(Point{x, shown->minY() - origin.y});
    lines.lineTo(Point{x, shown->maxY() - origin.y});
  }
  for (auto [n, last] = multiples(southEast.latitude, northWest.latitude); n <= last; ++n) {
    const double y = mapPointForCoordinate({n * step, 0}).y - origin.y;
    lines.moveTo(Point{shown->minX() - origin.x, y});
    lines.lineTo(Point{shown->maxX() - origin.x, y});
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
