/*
 * Converts between tile keys and map rects: indices times the tile side give a rect, and edges
 * divided by the side give a range of indices. A rect is first cut to the world, and its range is
 * counted in doubles, so that a huge count is turned away before anything is allocated or narrowed
 * to int.
 */
#include "platform/maps/map_tile_key.hpp"

#include <algorithm>
#include <cmath>

#include "platform/maps/map_zoom.hpp"

namespace platform {

MapRect mapRectForTile(const MapTileKey& key) {
  const double side = tileMapSize(key.zoom);
  return MapRect::make(key.x * side, key.y * side, side, side);
}

std::vector<MapTileKey> tilesCovering(const MapRect& rect, int zoom, std::size_t limit) {
  const std::optional<MapRect> inside = rect.intersection(MapRect::world());
  if (!inside) return {};
  const double side = tileMapSize(zoom);
  const double lastTile = std::ldexp(1.0, zoom) - 1;
  const auto first = [&](double v) { return std::clamp(std::floor(v / side), 0.0, lastTile); };
  // A max edge on a tile boundary belongs to the next tile, which the rect does not reach.
  const auto last = [&](double v) { return std::clamp(std::ceil(v / side) - 1, 0.0, lastTile); };
  const double x0 = first(inside->minX());
  const double y0 = first(inside->minY());
  // A rect without width on a tile boundary would end before it starts: at side 10 and x 20, first
  // gives 2 and last gives 1, so max keeps tile 2.
  const double x1 = std::max(x0, last(inside->maxX()));
  const double y1 = std::max(y0, last(inside->maxY()));
  if ((x1 - x0 + 1) * (y1 - y0 + 1) > static_cast<double>(limit)) return {};
  std::vector<MapTileKey> tiles;
  for (double y = y0; y <= y1; ++y) {
    for (double x = x0; x <= x1; ++x) {
      tiles.push_back(MapTileKey{zoom, static_cast<int>(x), static_cast<int>(y)});
    }
  }
  return tiles;
}

}  // namespace platform
