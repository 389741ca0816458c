#pragma once

// RoutePreviewCache: the saved trips' previews kept in memory as PNG bytes, with only the few
// last used decoded.
//
// A decoded phone preview is about 1.5 MB and its PNG a few tens of kilobytes: a thousand trips
// decoded would hold about 1.5 GB, their bytes a few tens of MB. Keeping the bytes means a
// scroll still reads no file; decoding on demand means memory follows the screen, not the list.
//
// State: `png_`, every known preview's bytes by identifier; `decoded_`, the decoded images, most
// recently used first.
//
// Invariants:
//  1. A decoded image shows the bytes `png_` holds for it now: replacing or removing the bytes
//     drops the decoded image with them.
//  2. At most `capacity` images are decoded; a use moves an image to the front, and a decode
//     beyond capacity drops the image used longest ago.
//  3. Bytes that do not decode are dropped at their first use: they give no image, take no
//     decoded place, and are not decoded again at every draw.
//
// Threads: one thread (the saved-routes service's main thread).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/storage/saved_routes_service_previews.hpp"
#include "platform/foundation/recently_used_list.hpp"

namespace korvane {

class RoutePreviewCache {
 public:
  using Decoder = std::function<PreviewImage(std::string_view png)>;

  /// `capacity` (at least 1) is the number of decoded images kept at once.
  RoutePreviewCache(Decoder decoder, std::size_t capacity);

  /// The preview's image, decoded at its first use; nullptr when there are no bytes for it or
  /// they do not decode.
  PreviewImage image(const std::string& identifier);
  /// Replaces every preview's bytes; decoded images whose bytes did not change stay.
  void replaceAll(RoutePreviews previews);
  /// Sets one preview's bytes; its image, when given, counts as decoded and just used.
  void insert(const std::string& identifier, StoredPreview preview);
  /// Forgets the preview's bytes and image.
  void erase(const std::string& identifier);

  std::size_t capacity() const { return decoded_.capacity(); }
  std::size_t decodedCount() const { return decoded_.size(); }
  /// What the cache holds in memory: every PNG's bytes plus the decoded images' pixels.
  std::size_t residentBytes() const;

 private:
  Decoder decoder_;
  std::unordered_map<std::string, std::string> png_;
  platform::RecentlyUsedList<std::string, PreviewImage> decoded_;
};

}  // namespace korvane
