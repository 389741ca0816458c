/*
 * Draws a still map picture in one pass: the size, scale and region are checked, the region is
 * fitted to the size, and the background is painted into an opaque canvas. The finished image
 * travels with the viewport it was drawn through, so coordinates can be located in it later.
 * Failures come back as error values through the same completion as a picture.
 */
#include "platform/maps/map_snapshotter.hpp"

#include <cmath>

#include "platform/graphics/image_context.hpp"
#include "platform/maps/map_background.hpp"

namespace platform {

MapSnapshot::MapSnapshot(std::shared_ptr<const Image> image, MapViewport viewport)
    : image_(std::move(image)), viewport_(viewport) {}

Point MapSnapshot::pointForCoordinate(Coordinate2D coordinate) const {
  return viewport_.pointForMapPoint(mapPointForCoordinate(coordinate));
}

void MapSnapshotter::start(const Queue& queue, Completion completion) {
  // The task owns its options and completion, so it can run after this snapshotter is gone.
  queue([options = options_, completion = std::move(completion)] {
    completion(MapSnapshotter(options).draw());
  });
}

MapSnapshotter::Outcome MapSnapshotter::draw() const {
  const Size size = options_.size;
  // The negated form also refuses NaN, which fails every comparison; the product refuses infinite
  // sizes and scales.
  if (!(size.width >= 1 && size.height >= 1 && options_.scale > 0 &&
        std::isfinite(size.width * size.height * options_.scale))) {
    return MapSnapshotError{"the picture has no size"};
  }
  if (!options_.region.isFinite()) return MapSnapshotError{"the region is not finite"};
  const MapViewport viewport = fitRegion(options_.region, size);
  ImageContext canvas(size, options_.scale, ImageContext::Opacity::opaque);
  drawMapBackground(canvas.context(), viewport, options_.mapType, options_.dark,
                    MapPalette::fromAssets(), options_.tiles.get());
  auto image = canvas.makeImage();
  if (!image) return MapSnapshotError{"the picture could not be drawn"};
  return MapSnapshot(std::move(image), viewport);
}

}  // namespace platform
