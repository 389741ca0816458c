#pragma once

// RoutePreviewCache: the saved trips' previews decoded for the trip log, their pixels kept
// within a byte budget, most recently used first.
//
// A decoded phone preview is about 1.5 MB and its PNG over a hundred kilobytes: a thousand
// trips' PNG bytes alone held 134 MB. So the cache keeps no bytes: it knows which trips have a
// preview (a fingerprint of each PNG) and reads a preview's file through `reader` when it must
// decode it. Decoding happens either at once, when a card asks (image()), or ahead of the
// scroll off the main thread: the caller takes a ticket (ticketToDecode()), decodes elsewhere
// and hands the image back (adopt()).
//
// State: `known_`, the fingerprint and generation of every known preview; `decoded_`, the
// decoded images, most recently used first, and `decodedBytes_`, their pixels' bytes.
//
// Invariants:
//  1. A decoded image shows the preview known now: replacing or removing a preview drops its
//     image and gives it a new generation, so a decode started before that is not adopted.
//  2. decodedBytes_ <= byteBudget, unless the one image held is itself larger; a use or an
//     adoption moves an image to the front, and the images used longest ago go first.
//  3. A preview whose bytes cannot be read or do not decode is forgotten at its first use: it
//     gives no image, takes no decoded place, and is not read again at every draw.
//
// Threads: one thread (the saved-routes service's main thread); the reader and the decoder
// may also be called from others by whoever decodes ahead.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "app/storage/saved_routes_service_previews.hpp"
#include "platform/foundation/recently_used_list.hpp"

namespace korvane {

class RoutePreviewCache {
 public:
  /// The PNG bytes of a preview by identifier; none when they cannot be read.
  using Reader = std::function<std::optional<std::string>(const std::string& identifier)>;
  using Decoder = std::function<PreviewImage(std::string_view png)>;
  /// What a decode made elsewhere must show to be adopted (invariant 1).
  struct Ticket {
    std::string identifier;
    std::uint64_t generation;
  };

  /// `byteBudget` bounds the decoded images' pixels (invariant 2).
  RoutePreviewCache(Reader reader, Decoder decoder, std::size_t byteBudget);

  /// The preview's image, read and decoded now unless it is decoded; nullptr when there is no
  /// preview or it does not decode.
  PreviewImage image(const std::string& identifier);
  /// The ticket to decode a known preview that is not decoded; none otherwise. A decoded one
  /// counts as just used: it is about to be shown, so the decodes ahead must not drop it.
  std::optional<Ticket> ticketToDecode(const std::string& identifier);
  /// Keeps an image decoded elsewhere when its preview did not change since the ticket.
  void adopt(const Ticket& ticket, PreviewImage image);

  /// Replaces every known preview with the bytes read from the files; decoded images whose
  /// bytes did not change stay. The bytes are not kept.
  void replaceAll(const RoutePreviews& previews);
  /// Sets one preview; its image, when given, counts as decoded and just used.
  void insert(const std::string& identifier, const StoredPreview& preview);
  /// Forgets the preview and its image.
  void erase(const std::string& identifier);
  /// Whether a preview is known by that identifier (decoded or not).
  bool contains(const std::string& identifier) const { return known_.contains(identifier); }

  std::size_t byteBudget() const { return byteBudget_; }
  std::size_t decodedCount() const { return decoded_.size(); }
  /// What the cache holds in memory: the decoded images' pixels and the fingerprints.
  std::size_t residentBytes() const;

 private:
  struct Known {
    std::size_t fingerprint;  // of the PNG bytes
    std::uint64_t generation;
  };

  void know(const std::string& identifier, std::string_view png);
  // Puts the image at the front and drops the images used longest ago beyond the budget.
  void keepDecoded(const std::string& identifier, PreviewImage image);
  void dropDecoded(const std::string& identifier);
  static std::size_t pixelBytes(const PreviewImage& image);

  Reader reader_;
  Decoder decoder_;
  std::size_t byteBudget_;
  std::uint64_t nextGeneration_ = 1;
  std::unordered_map<std::string, Known> known_;
  // Unbounded by count: the byte budget trims it.
  platform::RecentlyUsedList<std::string, PreviewImage> decoded_{SIZE_MAX};
  std::size_t decodedBytes_ = 0;
};

}  // namespace korvane
