#pragma once

// TileDiskCache: tiles fetched from a server, kept on disk between runs with what HTTP needs to
// reuse them (when they expire, the validators that let the server answer "unchanged"), under
// a size cap.
//
// Invariants:
//  1. One tile is one file, <folder>/<z>/<x>/<y>.tile: a line of JSON ({"expires": seconds since
//     2001, "etag": "...", "lastModified": "..."}), a newline, then the tile's bytes. It is
//     written atomically, so a reader sees a whole entry or none; a file that does not parse is
//     no entry (and is removed).
//  2. The files together stay under `limitBytes`: after a write that passes the cap the least
//     recently used entries go until they fill at most 90 % of it. A read counts as a use
//     (within a run; entries from earlier runs count by the time they were written).
//  3. The index of sizes and last uses is built from the folder on first use and kept under a
//     mutex; any thread may call any member.

#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/date.hpp"
#include "platform/maps/map_tile_key.hpp"

namespace platform {

class TileDiskCache {
 public:
  struct Entry {
    std::string bytes;
    Date expires;  // reuse without asking until then
    std::string etag;
    std::string lastModified;
  };

  TileDiskCache(std::filesystem::path folder, std::uint64_t limitBytes);

  /// An entry's file content (invariant 1); nothing when it does not parse.
  static std::optional<Entry> decodeEntry(std::string_view content);
  /// The file content of an entry; nothing when its validators are not UTF-8 text.
  static std::optional<std::string> encodeEntry(const Entry& entry);

  std::optional<Entry> read(const MapTileKey& key);
  /// False when the file cannot be written (the tile is then just not kept).
  bool write(const MapTileKey& key, const Entry& entry);
  /// Bytes the entries take now.
  std::uint64_t usedBytes();

 private:
  struct Use {
    std::uint64_t bytes = 0;
    std::uint64_t order = 0;  // larger is more recent
  };
  std::filesystem::path pathFor(const MapTileKey& key) const;
  void loadIndexLocked();
  void evictLocked();

  const std::filesystem::path folder_;
  const std::uint64_t limitBytes_;
  std::mutex mutex_;  // guards every member below
  bool indexLoaded_ = false;
  std::map<std::filesystem::path, Use> index_;
  std::uint64_t usedBytes_ = 0;
  std::uint64_t nextOrder_ = 1;
};

}  // namespace platform
