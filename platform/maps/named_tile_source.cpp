#include "platform/maps/named_tile_source.hpp"

#include "platform/maps/mbtiles_tile_source.hpp"

namespace platform {

std::shared_ptr<MapTileSource> makeNamedTileSource(std::string_view name,
                                                   TileServerSource::Options server) {
  if (name.empty()) return nullptr;
  if (name.starts_with("http://") || name.starts_with("https://")) {
    server.urlTemplate = std::string(name);
    return TileServerSource::create(std::move(server));
  }
  return MBTilesTileSource::open(std::filesystem::path(name), std::move(server.diagnostics));
}

}  // namespace platform
