#pragma once

// TileServerSource: raster tiles from a tile server named by an URL template in the usual XYZ
// form, https://host/{z}/{x}/{y}.png with {s} for the subdomains a, b and c where the server has
// them: the template users give other map programs for their own or a public server.
//
// A tile goes: not at hand --tile()--> queued --worker--> fetched (memory, and disk) or failed
// (asked again after kRetryAfterFailure).
// Invariants:
//  1. tile() only queues; fetches run on a global utility queue, at most kMaxConcurrentFetches at
//     once, never on the main thread. The oldest queued tiles are dropped beyond kMaxQueuedTiles
//     (the map has moved on from them). A worker holds the source alive while it runs.
//  2. HTTP caching is honoured: a tile on disk that has not expired (Cache-Control max-age, else
//     Expires, else kDefaultFreshness) is used without asking; an expired one is asked for again
//     with its validators (If-None-Match, If-Modified-Since) and a 304 renews it; "no-store"
//     keeps a tile out of the disk cache. While the server fails, an expired tile is still drawn.
//  3. An outage (no answer, or a 5xx/429 status) is reported once when it starts and once when it
//     ends, never per tile; a tile that does not decode is reported once.
//  4. Requests name the app in their User-Agent.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/foundation/date.hpp"
#include "platform/maps/map_tile_cache.hpp"
#include "platform/maps/map_tile_source.hpp"
#include "platform/maps/tile_disk_cache.hpp"

namespace platform {

struct HttpResponse;

class TileServerSource : public MapTileSource {
  struct Passkey {};

 public:
  struct Options {
    std::string urlTemplate;
    /// The program's caches folder; tiles of a template go to a folder of their own inside it.
    std::filesystem::path cachesFolder;
    std::uint64_t cacheLimitBytes = 256ull * 1024 * 1024;
    std::string userAgent;
    int minimumZoom = 0;
    int maximumZoom = 19;
    TimeInterval timeout = 15;  // seconds per request
    MapDiagnostics diagnostics;
  };

  static constexpr int kMaxConcurrentFetches = 4;
  static constexpr std::size_t kMaxQueuedTiles = 256;
  static constexpr std::size_t kCachedTiles = 128;
  static constexpr TimeInterval kRetryAfterFailure = 30;    // seconds
  static constexpr TimeInterval kDefaultFreshness = 86400;  // seconds, without cache headers

  /// True for an http(s) URL that names {z}, {x} and {y}.
  static bool isTemplate(std::string_view text);
  /// nullptr, reported, when the template is not one (see isTemplate).
  static std::shared_ptr<TileServerSource> create(Options options);

  TileServerSource(Passkey, Options options);

  int minimumZoomLevel() const override { return options_.minimumZoom; }
  int maximumZoomLevel() const override { return options_.maximumZoom; }
  Lookup tile(const MapTileKey& key) override;

  /// The tile's URL: the template with {z}, {x}, {y} and {s} filled in.
  std::string urlFor(const MapTileKey& key) const;
  /// The folder this template's tiles are kept in.
  const std::filesystem::path& cacheFolder() const { return cacheFolder_; }

 private:
  void runWorker();
  /// Brings one tile into memory, or marks it failed.
  void fetch(const MapTileKey& key);
  void useBytes(const MapTileKey& key, const std::string& bytes);
  void serverAnswered();
  void serverFailed(const HttpResponse& response);
  void markFailed(const MapTileKey& key);

  const Options options_;
  const std::filesystem::path cacheFolder_;
  MapTileCache memory_{kCachedTiles};
  TileDiskCache disk_;
  std::mutex mutex_;  // guards every member below
  std::deque<MapTileKey> queue_;
  std::set<MapTileKey> pending_;  // queued or being fetched
  std::map<MapTileKey, Date> failedUntil_;
  int runningWorkers_ = 0;
  bool inOutage_ = false;
  bool reportedUndecodable_ = false;
};

}  // namespace platform
