#include "app/storage/route_preview_cache.hpp"

#include <algorithm>
#include <cassert>

namespace korvane {

namespace {

// Pixels are 32-bit ARGB.
constexpr std::size_t kPreviewBytesPerPixel = 4;

}  // namespace

RoutePreviewCache::RoutePreviewCache(Decoder decoder, std::size_t capacity)
    : decoder_(std::move(decoder)), capacity_(std::max<std::size_t>(capacity, 1)) {}

PreviewImage RoutePreviewCache::image(const std::string& identifier) {
  if (auto found = decoded_.find(identifier); found != decoded_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second);
    return found->second->second;
  }
  auto bytes = png_.find(identifier);
  if (bytes == png_.end()) return nullptr;
  PreviewImage decoded = decoder_(bytes->second);
  if (!decoded) {
    png_.erase(bytes);
    return nullptr;
  }
  remember(identifier, decoded);
  return decoded;
}

void RoutePreviewCache::replaceAll(RoutePreviews previews) {
  for (auto entry = recent_.begin(); entry != recent_.end();) {
    auto replacement = previews.find(entry->first);
    auto current = png_.find(entry->first);
    const bool unchanged = replacement != previews.end() && current != png_.end() &&
                           replacement->second == current->second;
    if (unchanged) {
      ++entry;
      continue;
    }
    decoded_.erase(entry->first);
    entry = recent_.erase(entry);
  }
  png_.clear();
  png_.reserve(previews.size());
  for (auto& [identifier, bytes] : previews) png_.emplace(identifier, std::move(bytes));
}

void RoutePreviewCache::insert(const std::string& identifier, StoredPreview preview) {
  forgetDecoded(identifier);
  png_[identifier] = std::move(preview.png);
  if (preview.image) remember(identifier, std::move(preview.image));
}

void RoutePreviewCache::erase(const std::string& identifier) {
  forgetDecoded(identifier);
  png_.erase(identifier);
}

std::size_t RoutePreviewCache::residentBytes() const {
  std::size_t bytes = 0;
  for (const auto& [identifier, png] : png_) bytes += png.size();
  for (const auto& [identifier, image] : recent_) {
    bytes += static_cast<std::size_t>(image->pixelWidth()) *
             static_cast<std::size_t>(image->pixelHeight()) * kPreviewBytesPerPixel;
  }
  return bytes;
}

void RoutePreviewCache::remember(const std::string& identifier, PreviewImage image) {
  assert(!decoded_.contains(identifier));
  recent_.emplace_front(identifier, std::move(image));
  decoded_[identifier] = recent_.begin();
  if (recent_.size() <= capacity_) return;
  decoded_.erase(recent_.back().first);
  recent_.pop_back();
}

void RoutePreviewCache::forgetDecoded(const std::string& identifier) {
  auto found = decoded_.find(identifier);
  if (found == decoded_.end()) return;
  recent_.erase(found->second);
  decoded_.erase(found);
}

}  // namespace korvane
