#pragma once

// Paints route-line segments into a layer of pixels as Cairo strokes them (round caps, the
// outline antialiased on Cairo's sampling grid, a plain colour or the segment's radial gradient,
// each composited over the ones before), then draws the layer into the picture once. A long trip
// seen whole is hundreds of thousands of segments a pixel or two long, and Cairo's fixed cost per
// stroke (the path, the stroker, the pattern, the compositor's set-up) was nearly all of its
// drawing time. The layer's rows are cut into bands painted side by side, each band taking every
// segment in order: a pixel is composited with the same segments in the same order whichever band
// holds it, so the picture is the one a single pass paints. Each band holds about the same work:
// narrow where many strokes pass, wide where few do.

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/graphics/affine_transform.hpp"
#include "tracking/route_map/route_line_gradient.hpp"

namespace trellium {

class RouteLinePixels {
 public:
  /// A transparent layer over the pixels of `context` that both its clip and `bounds` (in the
  /// context's space) reach, when the context draws into an image whose pixels are its device
  /// space, with an alpha of 1, a clip of whole pixels and a transform that keeps shapes (a turn
  /// and one scale); nothing otherwise, and Cairo strokes instead.
  static std::unique_ptr<RouteLinePixels> over(platform::GraphicsContext& context,
                                               const platform::Rect& bounds);
  ~RouteLinePixels();
  RouteLinePixels(const RouteLinePixels&) = delete;
  RouteLinePixels& operator=(const RouteLinePixels&) = delete;

  /// Paints `segments` in order (in the context's space) on the layer as drawGradientSegment
  /// strokes them one by one, in `bands` bands of rows (by default as many as the cores and the
  /// work call for): the same pixels whatever the count.
  void paint(std::span<const GradientSegment> segments, const SegmentPaint& paint,
             std::optional<int> bands = std::nullopt);
  /// Draws the layer into the context (under its clip): the segments painted over what was
  /// there, as if stroked one by one.
  void composite(platform::GraphicsContext& context);

  /// A premultiplied pixel, as Cairo keeps its 32-bit images.
  using Pixel = std::uint32_t;

 private:
  struct Shade;
  /// The layer's rows from `top` up to `bottom`, and a row of a segment's coverage to reuse.
  struct Band {
    int top = 0;
    int bottom = 0;
    std::vector<float> coverage;
  };

  RouteLinePixels(const platform::AffineTransform& toDevice, double scale, int left, int top,
                  int width, int height);
  /// `count` bands over the layer's rows, top to bottom, cut so that each holds about the same
  /// share of the rows the segments' strokes (`radius` pixels around them) reach.
  std::vector<Band> bandsOfEqualWork(std::span<const GradientSegment> segments, double radius,
                                     int count) const;
  /// Paints the part of `segment` within `band`.
  void paintInBand(const GradientSegment& segment, const SegmentPaint& paint, Band& band) const;
  void fill(platform::Point a, platform::Point b, double radius, const Shade& shade,
            Band& band) const;

  cairo_surface_t* layer_;
  unsigned char* data_;
  int stride_;
  platform::AffineTransform toLayer_;  // from the context's space to the layer's pixels
  double scale_;                       // device pixels per unit of the context's space
  int left_;                           // the layer's place in device space
  int top_;
  platform::Rect clip_;  // the layer's pixels
};

}  // namespace trellium
