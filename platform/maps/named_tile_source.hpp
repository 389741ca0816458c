#pragma once

#include <memory>
#include <string_view>

#include "platform/maps/tile_server_source.hpp"

namespace platform {

/// The standard user default that names the maps' tile source (the host's --map-tiles sets it).
inline constexpr std::string_view kMapTilesSourceKey = "MapTilesSource";

/// The tile source a user names (the host's --map-tiles, the MapTilesSource default): an http(s)
/// URL template is a tile server, set up with `server`'s caches folder, User-Agent and
/// diagnostics; anything else is the path of an MBTiles file. Nothing for an empty name, and
/// nothing (reported through the diagnostics) for a name that cannot be used: the maps then
/// draw their plain fill.
std::shared_ptr<MapTileSource> makeNamedTileSource(std::string_view name,
                                                   TileServerSource::Options server);

}  // namespace platform
