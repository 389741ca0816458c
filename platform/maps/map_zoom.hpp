#pragma once

// Zoom on the flat world map. The zoom scale s is screen points per map point; the zoom level is
// z = 20 + log2(s): at level 20 one map point is one screen point, and the world of 2^28 map
// points is 2^z tiles of kMapTileSize points across.

namespace platform {

/// The side of a map tile, screen points at a whole zoom level.
inline constexpr double kMapTileSize = 256;

/// Whole zoom levels the maps work with; a tile of level z is 2^(28 - z) map points wide.
inline constexpr int kMinimumZoomLevel = 0;
inline constexpr int kMaximumZoomLevel = 28;

/// z = 20 + log2(s).
double zoomLevel(double zoomScale);

/// The width of a road drawn at zoom scale s, in map points: on screen a road is
///   clamp(12 * 2^(z - 15), 3, 24) points,
/// 12 points at level 15 (a city), doubling with each level in and halving with each level out,
/// never thinner than 3 nor wider than 24 points; divided by s to give map points.
double roadWidthAtZoomScale(double zoomScale);

/// The side of a tile of whole zoom level `level`, map points: 2^(28 - level).
double tileMapSize(int level);

/// The whole zoom level whose tiles are nearest to kMapTileSize on screen at zoom scale s,
/// within [kMinimumZoomLevel, kMaximumZoomLevel].
int nearestZoomLevel(double zoomScale);

}  // namespace platform
