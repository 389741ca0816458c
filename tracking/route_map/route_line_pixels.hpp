#pragma once

// Paints route-line segments into a layer of pixels as Cairo strokes them (round caps, the
// outline antialiased on Cairo's sampling grid, a plain colour or the segment's radial gradient,
// each composited over the ones before), then draws the layer into the picture once. A long trip
// seen whole is hundreds of thousands of segments a pixel or two long, and Cairo's fixed cost per
// stroke (the path, the stroker, the pattern, the compositor's set-up) was nearly all of its
// drawing time.

#include <cairo.h>

#include <cstdint>
#include <memory>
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

  /// Paints `segment` (in the context's space) on the layer as drawGradientSegment strokes it.
  void paint(const GradientSegment& segment, const SegmentPaint& paint);
  /// Draws the layer into the context (under its clip): the segments painted over what was
  /// there, as if stroked one by one.
  void composite(platform::GraphicsContext& context);

  /// A premultiplied pixel, as Cairo keeps its 32-bit images.
  using Pixel = std::uint32_t;

 private:
  struct Shade;

  RouteLinePixels(const platform::AffineTransform& toDevice, double scale, int left, int top,
                  int width, int height);
  void fill(platform::Point a, platform::Point b, double radius, const Shade& shade);

  cairo_surface_t* layer_;
  unsigned char* data_;
  int stride_;
  platform::AffineTransform toLayer_;  // from the context's space to the layer's pixels
  double scale_;                       // device pixels per unit of the context's space
  int left_;                           // the layer's place in device space
  int top_;
  platform::Rect clip_;          // the layer's pixels
  std::vector<float> coverage_;  // one row of a segment's pixels, reused
};

}  // namespace trellium
