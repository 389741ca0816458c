#include "platform/maps/map_tile_cache.hpp"

namespace platform {

std::shared_ptr<const Image> MapTileCache::find(const MapTileKey& key) {
  const std::lock_guard lock(mutex_);
  const auto* found = tiles_.find(key);
  return found ? *found : nullptr;
}

void MapTileCache::insert(const MapTileKey& key, std::shared_ptr<const Image> image) {
  const std::lock_guard lock(mutex_);
  tiles_.insert(key, std::move(image));
}

std::shared_ptr<const Image> decodeTileImage(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return Image::decodePNG(bytes);
  if (bytes.starts_with("\xFF\xD8\xFF")) return Image::decodeJPEG(bytes);
  return nullptr;
}

}  // namespace platform
