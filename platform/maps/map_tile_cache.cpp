/*
 * Holds decoded tiles under a limit on their number and one on their bytes, and chooses a decoder
 * from a blob's leading bytes. The list and the byte count change together under one lock, so
 * every removal must subtract what its insertion added.
 */
#include "platform/maps/map_tile_cache.hpp"

namespace platform {

std::shared_ptr<const Image> MapTileCache::find(const MapTileKey& key) {
  const std::lock_guard lock(mutex_);
  const auto* found = tiles_.find(key);
  return found ? *found : nullptr;
}

void MapTileCache::insert(const MapTileKey& key, std::shared_ptr<const Image> image) {
  if (!image) return;
  const std::lock_guard lock(mutex_);
  // A tile already held under this key gives back its bytes first, even when its replacement turns
  // out too large to keep.
  if (const auto* held = tiles_.find(key)) {
    decodedBytes_ -= (*held)->pixelBytes();
    tiles_.erase(key);
  }
  const std::size_t bytes = image->pixelBytes();
  // Leaving before the eviction loop keeps an oversized tile from emptying the cache.
  if (bytes > byteCap_) return;
  // Room is made here, so the list never drops an entry behind the count of bytes.
  while (tiles_.size() > 0 &&
         (tiles_.size() >= tiles_.capacity() || decodedBytes_ + bytes > byteCap_)) {
    // The key is copied because erasing the entry would destroy what a reference pointed to.
    const MapTileKey oldest = tiles_.entries().back().first;
    decodedBytes_ -= tiles_.entries().back().second->pixelBytes();
    tiles_.erase(oldest);
  }
  tiles_.insert(key, std::move(image));
  decodedBytes_ += bytes;
}

std::size_t MapTileCache::decodedBytes() {
  const std::lock_guard lock(mutex_);
  return decodedBytes_;
}

std::shared_ptr<const Image> decodeTileImage(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return Image::decodePNG(bytes, 1, kMaxTileSide);
  if (bytes.starts_with("\xFF\xD8\xFF")) return Image::decodeJPEG(bytes, 1, kMaxTileSide);
  return nullptr;
}

}  // namespace platform
