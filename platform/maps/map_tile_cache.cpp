#include "platform/maps/map_tile_cache.hpp"

namespace platform {

std::shared_ptr<const Image> MapTileCache::find(const MapTileKey& key) {
  const std::lock_guard lock(mutex_);
  const auto found = index_.find(key);
  if (found == index_.end()) return nullptr;
  order_.splice(order_.begin(), order_, found->second);
  return found->second->second;
}

void MapTileCache::insert(const MapTileKey& key, std::shared_ptr<const Image> image) {
  const std::lock_guard lock(mutex_);
  if (const auto found = index_.find(key); found != index_.end()) {
    found->second->second = std::move(image);
    order_.splice(order_.begin(), order_, found->second);
    return;
  }
  order_.emplace_front(key, std::move(image));
  index_.emplace(key, order_.begin());
  while (order_.size() > capacity_) {
    index_.erase(order_.back().first);
    order_.pop_back();
  }
}

std::shared_ptr<const Image> decodeTileImage(std::string_view bytes) {
  if (bytes.starts_with("\x89PNG\r\n\x1a\n")) return Image::decodePNG(bytes);
  if (bytes.starts_with("\xFF\xD8\xFF")) return Image::decodeJPEG(bytes);
  return nullptr;
}

}  // namespace platform
