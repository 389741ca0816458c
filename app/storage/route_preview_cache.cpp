#include "app/storage/route_preview_cache.hpp"

#include <utility>

namespace korvane {

namespace {

// Pixels are 32-bit ARGB.
constexpr std::size_t kPreviewBytesPerPixel = 4;

}  // namespace

RoutePreviewCache::RoutePreviewCache(Decoder decoder, std::size_t capacity)
    : decoder_(std::move(decoder)), decoded_(capacity) {}

PreviewImage RoutePreviewCache::image(const std::string& identifier) {
  if (const PreviewImage* found = decoded_.find(identifier)) return *found;
  auto bytes = png_.find(identifier);
  if (bytes == png_.end()) return nullptr;
  PreviewImage decoded = decoder_(bytes->second);
  if (!decoded) {
    png_.erase(bytes);
    return nullptr;
  }
  decoded_.insert(identifier, decoded);
  return decoded;
}

void RoutePreviewCache::replaceAll(RoutePreviews previews) {
  decoded_.eraseIf([&](const auto& entry) {
    auto replacement = previews.find(entry.first);
    auto current = png_.find(entry.first);
    const bool unchanged = replacement != previews.end() && current != png_.end() &&
                           replacement->second == current->second;
    return !unchanged;
  });
  png_.clear();
  png_.reserve(previews.size());
  for (auto& [identifier, bytes] : previews) png_.emplace(identifier, std::move(bytes));
}

void RoutePreviewCache::insert(const std::string& identifier, StoredPreview preview) {
  decoded_.erase(identifier);
  png_[identifier] = std::move(preview.png);
  if (preview.image) decoded_.insert(identifier, std::move(preview.image));
}

void RoutePreviewCache::erase(const std::string& identifier) {
  decoded_.erase(identifier);
  png_.erase(identifier);
}

std::size_t RoutePreviewCache::residentBytes() const {
  std::size_t bytes = 0;
  for (const auto& [identifier, png] : png_) bytes += png.size();
  for (const auto& [identifier, image] : decoded_.entries()) {
    bytes += static_cast<std::size_t>(image->pixelWidth()) *
             static_cast<std::size_t>(image->pixelHeight()) * kPreviewBytesPerPixel;
  }
  return bytes;
}

}  // namespace korvane
