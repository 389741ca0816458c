#pragma once

// The base of a map, under its overlays: the plain fill of its map type (light or dark), a faint
// graticule, and the raster tiles a source has at hand on top. The map view and the snapshotter
// draw it the same way, so a picture of a region matches the live map of it.

#include "platform/graphics/color.hpp"
#include "platform/maps/map_tile_source.hpp"
#include "platform/maps/map_type.hpp"
#include "platform/maps/map_viewport.hpp"

namespace platform {

class GraphicsContext;

/// The colours of a map where it has no tiles.
struct MapPalette {
  DynamicColor standard;
  DynamicColor mutedStandard;
  DynamicColor satellite;
  DynamicColor hybrid;
  DynamicColor graticule;

  /// From the colour assets "mapStandardFill", "mapMutedStandardFill", "mapSatelliteFill",
  /// "mapHybridFill" and "mapGraticule", read once (thread-safe); a missing asset stops the
  /// program.
  static const MapPalette& fromAssets();

  /// The fill of a map type: the flyover types as their plain ones, any unknown type as standard.
  const DynamicColor& fill(MapType type) const;
};

/// The largest number of raster tiles one drawing reads; a view that would need more (far out
/// beyond the source's zoom levels) draws the plain fill.
inline constexpr std::size_t kMaximumBackgroundTiles = 96;

/// The raster zoom level a viewport draws from: the level nearest its zoom scale, kept within
/// the source's levels (tiles of the highest level are scaled up beyond it).
int backgroundZoomLevel(const MapViewport& viewport, const MapTileSource& source);

/// Draws the background into `context`, which is in the viewport's view space. True when every
/// tile it needed was at hand or absent; false when some are still on their way.
bool drawMapBackground(GraphicsContext& context, const MapViewport& viewport, MapType type,
                       bool dark, const MapPalette& palette, MapTileSource* tiles);

/// Asks the source for every tile the viewport needs (starting their fetches) without drawing;
/// true when none is still on its way.
bool requestBackgroundTiles(const MapViewport& viewport, MapTileSource& tiles);

}  // namespace platform
