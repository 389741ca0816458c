#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/maps/overlay_renderer.hpp"
#include "tracking/route_map/gradient_polyline.hpp"

namespace trellium {

/// Draws a GradientPolyline on a map, tile by tile: only the segments with an end inside the
/// tile, each shaded by its two values (route_line_gradient.hpp). Keeps no state between tiles.
class GradidentPolylineRenderer : public platform::PolylineRenderer {
 public:
  explicit GradidentPolylineRenderer(std::shared_ptr<platform::Polyline> polyline);

  void draw(const platform::MapRect& mapRect, double zoomScale,
            platform::GraphicsContext& context) override;
};

/// The runs of consecutive point indices a tile draws: every point inside `rect` with its two
/// neighbours, so a segment belongs to the tile when at least one of its ends lies inside it. A
/// segment whose two ends are both outside is drawn by no tile it merely crosses.
std::vector<std::vector<std::size_t>> visibleRuns(std::span<const platform::MapPoint> points,
                                                  const platform::MapRect& rect);

}  // namespace trellium
