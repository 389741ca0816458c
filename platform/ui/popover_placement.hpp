#pragma once

// Where a popover with an arrow goes on a tablet: beside its anchor on the first permitted side
// where it fits, inside the screen and clear of the bars at the screen's edges, with the arrow's
// tip on the anchor.

#include <optional>

#include "platform/graphics/geometry.hpp"
#include "platform/graphics/path.hpp"
#include "platform/ui/presentation.hpp"

namespace platform {

class Layer;
class View;

/// How far the arrow stands out of the popover's body, in points.
inline constexpr double kPopoverArrowLength = 13;

struct PopoverPlacement {
  Rect body;  // window coordinates
  /// The way the arrow points (up: the body hangs below the anchor); none without an anchor or
  /// when no side has room and the body covers the anchor.
  std::optional<PopoverArrowDirection> arrow;
  Point arrowTip;  // window coordinates, on the anchor's edge

  /// The body with the arrow's length added on the arrow's side.
  Rect frame() const;
};

/// The placement of a body of `size` for `popover` inside `area` (window coordinates). The
/// permitted sides are tried up, down, left, right; the first where the body fits whole wins.
/// Without such a side, the permitted side with the most room is taken and the body is kept
/// inside `area`; without an anchor, the body is centred.
PopoverPlacement placePopover(const PopoverPresentationController& popover, Size size,
                              const Rect& area);

/// The part of `window`'s bounds a popover may cover: inside the safe area, off the visible tab
/// bars, with a small margin.
Rect popoverArea(const View& window);

/// A popover's outline: its body as a rounded rectangle (the bottom corners square unless
/// `roundBottom`) with the arrow's triangle on one side, its tip at `tip`.
Path popoverOutline(const Rect& body, double radius, std::optional<PopoverArrowDirection> arrow,
                    Point tip, bool roundBottom = true);

/// Gives the layer of a view that draws a popover (and no background) the soft shadow that
/// lifts a popover off the screen beneath it.
void castPopoverShadow(Layer& layer);

}  // namespace platform
