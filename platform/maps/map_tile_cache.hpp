#pragma once

// MapTileCache: the decoded tiles a tile source keeps at hand, least recently used first out.
//
// Invariants:
//  1. At most `capacity` tiles are held; inserting one more drops the least recently used.
//  2. find() counts as a use: it moves the tile to the front.
//  3. Every member may be called from any thread (a mutex guards the list and the index), since
//     the map view draws on the main thread and the snapshotter on its own queue.

#include <cstddef>
#include <memory>
#include <mutex>

#include "platform/foundation/recently_used_list.hpp"
#include "platform/graphics/image.hpp"
#include "platform/maps/map_tile_key.hpp"

namespace platform {

class MapTileCache {
 public:
  explicit MapTileCache(std::size_t capacity) : tiles_(capacity) {}

  std::shared_ptr<const Image> find(const MapTileKey& key);
  void insert(const MapTileKey& key, std::shared_ptr<const Image> image);

 private:
  std::mutex mutex_;  // guards tiles_
  RecentlyUsedList<MapTileKey, std::shared_ptr<const Image>> tiles_;
};

/// Decodes a tile's bytes by their signature: PNG through Cairo, JPEG through libjpeg.
/// nullptr for anything else or a blob that does not decode.
std::shared_ptr<const Image> decodeTileImage(std::string_view bytes);

}  // namespace platform
