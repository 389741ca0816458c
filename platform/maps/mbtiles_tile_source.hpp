#pragma once

// MBTilesTileSource: raster tiles read from an MBTiles file (SQLite: a `tiles` table of
// zoom_level, tile_column, tile_row, tile_data with rows counted from the south, and a
// `metadata` table of name/value pairs giving format, minzoom and maxzoom).
//
// Invariants:
//  1. The file is opened read-only and never changed.
//  2. Each thread that asks for tiles reads through a connection of its own (SQLite connections
//     serve one thread at a time): the map view draws on the main thread, the snapshotter on
//     its queue.
//  3. Every tile is answered at once (never pending). A tile missing from the file, a blob that
//     does not decode and a read that fails are all absent; the first failure of a kind is
//     reported once, and keys found absent are remembered so a redraw does not read them again.
//  4. Every query the source runs fetches at most its budget of pages (ReadBudget), so a file
//     whose layout has each read step over large blobs costs bounded time: a tile read cut
//     short is absent (a read failure), a zoom range read cut short asks every level.
//  5. The zoom range comes from the metadata, else from the tiles' keys without reading a
//     blob: in the deduplicated layout (`tiles` a view joining `map` to `images`) from `map`.

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/maps/map_tile_cache.hpp"
#include "platform/maps/map_tile_source.hpp"

namespace platform {

class Database;

class MBTilesTileSource : public MapTileSource {
  struct Passkey {};

 public:
  /// Pages one query may fetch (invariant 4): 64 MiB of SQLite's default 4 KiB pages, four
  /// times the largest tile read.
  static constexpr std::uint64_t kQueryBudgetPages = 16384;

  /// Opens the file and reads its metadata; nullptr, reported through `diagnostics`, when it is
  /// missing, not a regular file, not an SQLite file, or has no tiles table.
  static std::shared_ptr<MBTilesTileSource> open(
      const std::filesystem::path& file, MapDiagnostics diagnostics = {},
      std::uint64_t queryBudgetPages = kQueryBudgetPages);

  MBTilesTileSource(Passkey, std::filesystem::path file, MapDiagnostics diagnostics,
                    std::uint64_t queryBudgetPages, int minimumZoom, int maximumZoom);
  ~MBTilesTileSource() override;

  int minimumZoomLevel() const override { return minimumZoom_; }
  int maximumZoomLevel() const override { return maximumZoom_; }
  Lookup tile(const MapTileKey& key) override;

  /// Decoded tiles kept at hand.
  static constexpr std::size_t kCachedTiles = 128;
  /// Absent keys remembered before the memory starts afresh.
  static constexpr std::size_t kRememberedAbsentTiles = 4096;

 private:
  /// The calling thread's connection, opened on first use; null when it cannot be opened.
  Database* connectionForThisThread();
  /// The tile's bytes, or nothing when the file has none or the read failed.
  std::optional<std::string> readBlob(const MapTileKey& key);
  void reportOnce(bool& reported, std::string_view message);
  void rememberAbsent(const MapTileKey& key);

  const std::filesystem::path file_;
  const MapDiagnostics diagnostics_;
  const std::uint64_t queryBudgetPages_;
  const int minimumZoom_;
  const int maximumZoom_;
  MapTileCache cache_{kCachedTiles};
  std::mutex mutex_;  // guards every member below
  std::map<std::thread::id, std::unique_ptr<Database>> connections_;
  std::set<MapTileKey> absent_;
  bool reportedReadFailure_ = false;
  bool reportedUndecodable_ = false;
};

}  // namespace platform
