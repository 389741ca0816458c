#pragma once

// Turning colours, pattern colours and images into Cairo sources (graphics library internals).

#include <cairo.h>

#include <functional>

#include "platform/graphics/cairo_handles.hpp"
#include "platform/graphics/image.hpp"
#include "platform/graphics/paint.hpp"
#include "platform/graphics/shadow.hpp"

namespace platform::detail {

/// A pattern for `paint`, in the user space where it is set as source: a solid colour, or the
/// image tiled from the origin at 1/scale points per pixel.
PatternHandle makePattern(const Paint& paint);
/// The image's pixels as a pattern in points (not tiled).
PatternHandle makeImagePattern(const Image& image);

/// Blurs the alpha channel of an image surface (A8 or ARGB32) in place: three box passes that
/// approach a Gaussian of standard deviation `sigma` pixels.
void blurAlpha(cairo_surface_t* imageSurface, double sigma);

/// Paints `shadow` beneath a shape: `drawShape` draws the shape (its colour does not matter)
/// into an alpha mask shifted by the shadow's offset; the mask is blurred and filled with the
/// shadow's colour times `alpha`. `bounds` (user space, before the offset) holds the shape and
/// limits the work.
void paintShadow(cairo_t* cr, const Shadow& shadow, const Rect& bounds, double alpha,
                 const std::function<void()>& drawShape);

}  // namespace platform::detail
