/*
 * Serves decoded previews by trip identifier and decides which images stay in memory. A request
 * tries the decoded images first, then the known previews, and only then reads and decodes. Images
 * enter through keepDecoded and leave through dropDecoded, so the byte total follows the list.
 */
#include "app/storage/route_preview_cache.hpp"

#include <utility>

namespace korvane {

namespace {

// Pixels are 32-bit ARGB.
constexpr std::size_t kPreviewBytesPerPixel = 4;

// Compared only within one run: std::hash need not give the same value in another.
std::size_t previewFingerprint(std::string_view png) {
  return std::hash<std::string_view>{}(png) ^ png.size();
}

}  // namespace

RoutePreviewCache::RoutePreviewCache(Reader reader, Decoder decoder, std::size_t byteBudget)
    : reader_(std::move(reader)), decoder_(std::move(decoder)), byteBudget_(byteBudget) {}

PreviewImage RoutePreviewCache::image(const std::string& identifier) {
  if (const PreviewImage* found = decoded_.find(identifier)) return *found;
  if (!known_.contains(identifier)) return nullptr;
  const auto png = reader_(identifier);
  PreviewImage decoded = png ? decoder_(*png) : nullptr;
  if (!decoded) {
    known_.erase(identifier);
    return nullptr;
  }
  keepDecoded(identifier, decoded);
  return decoded;
}

std::optional<RoutePreviewCache::Ticket> RoutePreviewCache::ticketToDecode(
    const std::string& identifier) {
  const auto known = known_.find(identifier);
  if (known == known_.end() || decoded_.find(identifier)) return std::nullopt;
  return Ticket{identifier, known->second.generation};
}

void RoutePreviewCache::adopt(const Ticket& ticket, PreviewImage image) {
  const auto known = known_.find(ticket.identifier);
  // A ticket of generation 5 is refused once the preview has become generation 6. This comes
  // before the null check, so a failed decode of old bytes cannot forget the new preview.
  if (known == known_.end() || known->second.generation != ticket.generation) return;
  if (!image) {
    known_.erase(known);
    return;
  }
  keepDecoded(ticket.identifier, std::move(image));
}

void RoutePreviewCache::replaceAll(const RoutePreviews& previews) {
  auto old = std::move(known_);
  // A moved-from map has unspecified contents, so it is cleared before refilling.
  known_.clear();
  known_.reserve(previews.size());
  for (const auto& [identifier, png] : previews) {
    const auto before = old.find(identifier);
    if (before != old.end() && before->second.fingerprint == previewFingerprint(png)) {
      // The generation is carried over too, so tickets already out for unchanged bytes stay valid.
      known_.emplace(identifier, before->second);
    } else {
      dropDecoded(identifier);
      know(identifier, png);
    }
  }
  // image() looks in the decoded images first, so one left behind here would still be shown.
  for (const auto& [identifier, known] : old) {
    if (!known_.contains(identifier)) dropDecoded(identifier);
  }
}

void RoutePreviewCache::insert(const std::string& identifier, const StoredPreview& preview) {
  dropDecoded(identifier);
  know(identifier, preview.png);
  if (preview.image) keepDecoded(identifier, preview.image);
}

void RoutePreviewCache::erase(const std::string& identifier) {
  dropDecoded(identifier);
  known_.erase(identifier);
}

std::size_t RoutePreviewCache::residentBytes() const {
  return decodedBytes_ + known_.size() * sizeof(Known);
}

void RoutePreviewCache::know(const std::string& identifier, std::string_view png) {
  known_[identifier] = Known{previewFingerprint(png), nextGeneration_++};
}

void RoutePreviewCache::keepDecoded(const std::string& identifier, PreviewImage image) {
  dropDecoded(identifier);
  decodedBytes_ += pixelBytes(image);
  decoded_.insert(identifier, std::move(image));
  // With a budget of 10 MB, 9 held and 3 added, the oldest images go until the total is at most
  // 10. The size check spares the newest image.
  while (decodedBytes_ > byteBudget_ && decoded_.size() > 1) {
    // Copied, because dropDecoded erases the entry this name lives in.
    const std::string oldest = decoded_.entries().back().first;
    dropDecoded(oldest);
  }
}

void RoutePreviewCache::dropDecoded(const std::string& identifier) {
  const PreviewImage* held = decoded_.find(identifier);
  if (!held) return;
  decodedBytes_ -= pixelBytes(*held);
  decoded_.erase(identifier);
}

std::size_t RoutePreviewCache::pixelBytes(const PreviewImage& image) {
  // Widened before multiplying: 1000 by 500 pixels give 2,000,000 bytes. The image must not be
  // null.
  return static_cast<std::size_t>(image->pixelWidth()) *
         static_cast<std::size_t>(image->pixelHeight()) * kPreviewBytesPerPixel;
}

}  // namespace korvane
