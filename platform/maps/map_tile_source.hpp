#pragma once

// MapTileSource: where a map's raster background comes from (an MBTiles file, a tile server).
//
// Invariants:
//  1. tile() never waits on the network: a tile that is not at hand is reported pending (its
//     fetch started) or absent (the source has none there; the map draws its plain fill).
//  2. Observers are held weakly and told on the main queue, once per batch of arrivals, after
//     the arriving tiles can be found by tile().
//  3. Every member may be called from any thread. Sources live in std::shared_ptr.

#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "platform/graphics/image.hpp"
#include "platform/maps/map_tile_key.hpp"

namespace platform {

/// Where a source reports trouble (a file it cannot read, a server that stopped answering):
/// one line per episode. Sources given none write to stderr.
using MapDiagnostics = std::function<void(std::string_view message)>;

/// Told when tiles a source was fetching have arrived.
class MapTileObserver {
 public:
  virtual ~MapTileObserver() = default;
  virtual void mapTilesDidArrive() = 0;
};

class MapTileSource : public std::enable_shared_from_this<MapTileSource> {
 public:
  struct Lookup {
    std::shared_ptr<const Image> image;  // the tile, when at hand
    bool pending = false;                // not at hand, but on its way
  };

  virtual ~MapTileSource() = default;

  /// The zoom levels the source has tiles for; maps scale the nearest ones beyond them.
  virtual int minimumZoomLevel() const = 0;
  virtual int maximumZoomLevel() const = 0;
  /// The tile now (see invariant 1).
  virtual Lookup tile(const MapTileKey& key) = 0;

  void addObserver(std::weak_ptr<MapTileObserver> observer);

 protected:
  /// Tells the observers on the main queue (batched: one notice for arrivals before it runs).
  void announceArrivals();
  /// Reports through `diagnostics`, or to stderr when there is none.
  static void report(const MapDiagnostics& diagnostics, std::string_view message);

 private:
  std::mutex mutex_;  // guards observers_ and announcing_
  std::vector<std::weak_ptr<MapTileObserver>> observers_;
  bool announcing_ = false;
};

}  // namespace platform
