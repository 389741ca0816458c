#pragma once

// Frames of transformed views.
//
// A view's frame is the bounding box of its transformed bounds, so setting the frame of a view
// that is turned or scaled can only move it (View::setFrame). A view turned by a quarter turn,
// such as a picker laid on its side, still needs a size: setFrameThroughInverseTransform gives
// it the bounds whose transformed box is the frame, by taking the frame's size back through the
// inverse of the transform, and centres it on the frame.

#include "platform/graphics/geometry.hpp"

namespace platform {

class View;

/// Sets `view`'s bounds size and centre so that its frame becomes `frame` (exactly, for
/// rotations by multiples of a quarter turn and for scales). A transform that collapses the
/// plane has no inverse: then only the centre moves.
void setFrameThroughInverseTransform(View& view, const Rect& frame);

}  // namespace platform
