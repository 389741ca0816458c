#pragma once

// MapTileCache: the decoded tiles a tile source keeps at hand, least recently used first out.
//
// Invariants:
//  1. At most `capacity` tiles are held, and their pixels take at most `byteCap` bytes; inserting
//     one more drops the least recently used until both hold. A tile larger than the whole cap
//     is not kept.
//  2. find() counts as a use: it moves the tile to the front.
//  3. Every member may be called from any thread (a mutex guards the list and the index), since
//     the map view draws on the main thread and the snapshotter on its own queue.

#include <cstddef>
#include <memory>
#include <mutex>
#include <string_view>

#include "platform/foundation/recently_used_list.hpp"
#include "platform/graphics/image.hpp"
#include "platform/maps/map_tile_key.hpp"

namespace platform {

/// The widest and tallest tile a source decodes: tiles are 256 or 512 pixels a side, and a
/// tile's header that claims more is refused before its pixels are allocated.
inline constexpr int kMaxTileSide = 1024;

class MapTileCache {
 public:
  /// Enough for the tiles of a tablet's screen at scale 2, twice over, at 512 pixels a side.
  static constexpr std::size_t kDefaultByteCap = 64 * 1024 * 1024;

  explicit MapTileCache(std::size_t capacity, std::size_t byteCap = kDefaultByteCap)
      : tiles_(capacity), byteCap_(byteCap) {}

  std::shared_ptr<const Image> find(const MapTileKey& key);
  void insert(const MapTileKey& key, std::shared_ptr<const Image> image);

  /// The bytes the pixels of the tiles held take.
  std::size_t decodedBytes();

 private:
  std::mutex mutex_;  // guards tiles_ and decodedBytes_
  RecentlyUsedList<MapTileKey, std::shared_ptr<const Image>> tiles_;
  const std::size_t byteCap_;
  std::size_t decodedBytes_ = 0;
};

/// Decodes a tile's bytes by their signature: PNG through Cairo, JPEG through libjpeg.
/// nullptr for anything else, a blob that does not decode, or a tile above kMaxTileSide.
std::shared_ptr<const Image> decodeTileImage(std::string_view bytes);

}  // namespace platform
