#pragma once

#include <compare>
#include <cstddef>
#include <vector>

#include "platform/maps/map_rect.hpp"

namespace platform {

/// One tile of the usual XYZ grid: at zoom level z the world is 2^z tiles each way, x counted
/// eastwards from the antimeridian, y southwards from the northern edge.
struct MapTileKey {
  int zoom = 0;
  int x = 0;
  int y = 0;

  auto operator<=>(const MapTileKey&) const = default;
};

/// The map rect a tile covers.
MapRect mapRectForTile(const MapTileKey& key);

/// The tiles of `zoom` that meet `rect` inside the world, row by row from the north-west; empty
/// when there are more than `limit` (a far zoomed-out view would need millions).
std::vector<MapTileKey> tilesCovering(const MapRect& rect, int zoom, std::size_t limit);

}  // namespace platform
