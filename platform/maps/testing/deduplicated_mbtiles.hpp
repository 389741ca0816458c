#pragma once

// MBTiles files in the deduplicated layout that tools write when they store equal tiles once:
// `map` holds the keys with an image's identifier, `images` the blobs (before their identifier,
// as those tools lay them out), and `tiles` is a view joining the two. Nothing is indexed.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/result.hpp"
#include "platform/maps/map_tile_key.hpp"
#include "platform/store/store_error.hpp"

namespace platform::testing {

struct DeduplicatedMBTiles {
  std::string format = "png";
  /// The metadata's minzoom and maxzoom; none: the metadata names no zoom level.
  std::optional<std::pair<int, int>> zoomMetadata;
  /// The one image every key shows.
  std::string image;
  /// The keys in the XYZ scheme (stored with rows counted from the south).
  std::vector<MapTileKey> keys;
};

/// Writes `tiles` into a new file at `file`.
Result<void, StoreError> writeDeduplicatedMBTiles(const std::filesystem::path& file,
                                                  const DeduplicatedMBTiles& tiles);

}  // namespace platform::testing
