#pragma once

#include <memory>
#include <span>
#include <vector>

#include "platform/maps/overlay_renderer.hpp"
#include "tracking/route_map/gradient_polyline.hpp"

namespace trellium {

/// Draws a GradientPolyline on a map, tile by tile: every segment that comes within a line's width
/// of the tile, each shaded by its two values (route_line_gradient.hpp), so a segment longer than
/// a tile is drawn whole across the tiles it crosses. Keeps no state between tiles.
class GradidentPolylineRenderer : public platform::PolylineRenderer {
 public:
  explicit GradidentPolylineRenderer(std::shared_ptr<platform::Polyline> polyline);

  void draw(const platform::MapRect& mapRect, double zoomScale,
            platform::GraphicsContext& context) override;
};

/// Whether the segment from `a` to `b` shares a point with `rect` (edges included).
bool segmentMeetsRect(platform::MapPoint a, platform::MapPoint b, const platform::MapRect& rect);

/// The runs of consecutive point indices a tile draws: the maximal chains of segments that meet
/// `rect` (the tile widened by the line's width), whether or not either end lies inside it.
std::vector<std::vector<std::size_t>> visibleRuns(std::span<const platform::MapPoint> points,
                                                  const platform::MapRect& rect);

}  // namespace trellium
