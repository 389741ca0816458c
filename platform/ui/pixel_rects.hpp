#pragma once

// Whole-pixel rects of a frame, the unit the frame renderer's damage and layer areas are kept
// in: their cuts and sums, and the pixels a box in points covers once mapped to the frame.

#include <cairo.h>

#include "platform/graphics/geometry.hpp"

namespace platform::pixel_rects {

bool isEmpty(const cairo_rectangle_int_t& r);
/// The shared pixels, or an empty rect.
cairo_rectangle_int_t intersection(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b);
/// The smallest rect holding both; an empty rect adds nothing.
cairo_rectangle_int_t unionOf(const cairo_rectangle_int_t& a, const cairo_rectangle_int_t& b);
/// The same rect with `pixels` more on every side.
cairo_rectangle_int_t grownBy(const cairo_rectangle_int_t& r, int pixels);
/// The whole pixels that cover a box given in pixels, or nothing for a box that is not finite.
cairo_rectangle_int_t covering(double x0, double y0, double x1, double y1);
/// The pixels a rect of a layer's bounds space covers once mapped by `toPixels`.
cairo_rectangle_int_t mapped(const cairo_matrix_t& toPixels, const Rect& rect);

}  // namespace platform::pixel_rects
