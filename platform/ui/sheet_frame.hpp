#pragma once

// Where a sheet that slides up over a screen stands for its window.
//
// A sheet covers the screen under it up to the window's edges, so that no control of that
// screen shows cut in half beside it (view_controller.hpp invariant 11). A sheet presented full
// screen covers the window and a tablet's form or page sheet dims all around it; a sheet that
// slides up over its superview (the phone's paused-trip sheet) is framed here.
// Invariants:
//   1. Open, such a sheet is as wide as its superview, its foot on the superview's foot and its
//      top on the superview's top edge. The one band it may leave above it is the status bar's,
//      where that edge runs along the top of the window (or the superview is in none yet).
//   2. Where the superview is turned with the device inside a turned window, its top edge runs
//      down a side of the window: the sheet reaches that side and leaves no strip there.
//   3. The frame follows the superview as it stands when asked: its owner asks again after every
//      turn of the window.

#include "platform/graphics/geometry.hpp"

namespace platform {

class View;

/// The open frame of a sheet that slides up over `parent` (its superview), in the parent's
/// coordinates, leaving `statusBand` points above it only along the window's top (invariants 1
/// and 2).
Rect slidingSheetFrame(const View& parent, double statusBand);

}  // namespace platform
