#pragma once

// MapSnapshotter: a still picture of a map region, drawn off the main thread.
//
// A snapshot draws the same base as the map view (the tiles the source has at hand over the plain
// fill of the map type and style, and the graticule), framed by the same aspect fit, so a picture
// and the live map of one region agree. A tile server's tiles that are not at hand yet are drawn
// as the plain fill: a snapshot never waits on the network.
//
// Invariants:
//  1. Everything a snapshot reads is in its options, fixed when it is made: the scale and the
//     tile source are passed in, never read from a UI object, so any thread may draw.
//  2. start() answers exactly once, on the queue it was given.

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/result.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/graphics/image.hpp"
#include "platform/maps/coordinate_region.hpp"
#include "platform/maps/map_tile_source.hpp"
#include "platform/maps/map_type.hpp"
#include "platform/maps/map_viewport.hpp"

namespace platform {

struct MapSnapshotError {
  std::string description;
};

/// A finished picture and the framing it was drawn with.
class MapSnapshot {
 public:
  MapSnapshot(std::shared_ptr<const Image> image, MapViewport viewport);

  const std::shared_ptr<const Image>& image() const { return image_; }
  /// Where a coordinate lies in the picture, in its points.
  Point pointForCoordinate(Coordinate2D coordinate) const;
  const MapViewport& viewport() const { return viewport_; }

 private:
  std::shared_ptr<const Image> image_;
  MapViewport viewport_;
};

class MapSnapshotter {
 public:
  struct Options {
    CoordinateRegion region;
    MapType mapType = MapType::standard;
    bool dark = false;  // the dark interface style
    Size size;          // points
    double scale = 1;   // pixels per point: the screen's, read by the caller on the main thread
    std::shared_ptr<MapTileSource> tiles;  // none: the plain fill
  };
  using Outcome = Result<MapSnapshot, MapSnapshotError>;
  using Completion = std::function<void(Outcome)>;
  /// Runs a task on a queue (a serial dispatch queue, or inline in tests).
  using Queue = std::function<void(std::function<void()>)>;

  explicit MapSnapshotter(Options options) : options_(std::move(options)) {}
  virtual ~MapSnapshotter() = default;

  const Options& options() const { return options_; }
  /// Draws on `queue` and answers there.
  virtual void start(const Queue& queue, Completion completion);
  /// The drawing itself, on the calling thread: an empty size or scale, or a region that is not
  /// finite, is an error.
  Outcome draw() const;

 private:
  Options options_;
};

/// Makes the snapshotter of a picture; tests hand in one that fails.
using MapSnapshotterFactory =
    std::function<std::unique_ptr<MapSnapshotter>(MapSnapshotter::Options)>;

}  // namespace platform
