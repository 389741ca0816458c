/*
 * Works out where a popover can go, which side of its anchor it takes and what shape it has.
 * popoverArea() gives the free part of a window, a suitable `area` for placePopover(), whose
 * result holds the body, the arrow's direction and its tip. These three describe the shape that
 * popoverOutline() builds, and PopoverPlacement::frame() gives the box around body and arrow.
 * Positions are in window coordinates, with y growing downwards.
 */
#include "platform/ui/popover_placement.hpp"

#include <algorithm>
#include <array>

#include "platform/ui/layer.hpp"
#include "platform/ui/tab_bar.hpp"
#include "platform/ui/view.hpp"

namespace platform {

namespace {

constexpr double kScreenMargin = 10;  // points kept free between a popover and the screen's edge
// The arrow's base reaches kPopoverArrowLength to either side of the tip, so a tip 25 points from
// a corner leaves 12 points of straight edge before the base starts.
constexpr double kCornerClearance = 12 + kPopoverArrowLength;  // the arrow stays off the corners

bool shownOnScreen(const View& view) {
  // A view's own flags are not enough: a hidden or fully transparent ancestor hides it too.
  for (const View* v = &view; v != nullptr; v = v->superview().get()) {
    if (v->isHidden() || v->alpha() <= 0) return false;
  }
  return true;
}

/// Shrinks `area` so that no visible tab bar inside `view` lies under it.
void avoidTabBars(const View& view, const View& window, Rect& area) {
  // `area` is narrowed in place through the whole recursion, so each bar is measured against what
  // the earlier ones left.
  for (const auto& sub : view.subviews()) {
    if (dynamic_cast<const TabBar*>(sub.get()) && shownOnScreen(*sub)) {
      const Rect bar = sub->convert(sub->bounds(), &window);
      // The bar's middle decides which end it takes away. With an area from 10 to 790, a bar
      // starting at 740 moves the bottom to 730. The inner min and max never let the area grow,
      // and the outer max stops its height at 0.
      if (bar.midY() > area.midY()) {
        area.size.height =
            std::max(0.0, std::min(area.maxY(), bar.minY() - kScreenMargin) - area.minY());
      } else {
        const double top = std::max(area.minY(), bar.maxY() + kScreenMargin);
        // The height must be set before the origin moves, because maxY() is derived from both.
        area.size.height = std::max(0.0, area.maxY() - top);
        area.origin.y = top;
      }
    }
    avoidTabBars(*sub, window, area);
  }
}

double clampInto(double value, double low, double high) {
  // std::clamp is undefined when high is below low, which happens when the popover is larger than
  // the area. Then low wins: a width of 500 in an area from 10 to 410 gives high = -90 and the
  // result 10, so the excess runs over the far edge.
  return std::clamp(value, low, std::max(low, high));
}

}  // namespace

Rect PopoverPlacement::frame() const {
  if (!arrow) return body;
  switch (*arrow) {
    case PopoverArrowDirection::up:
      return Rect::make(body.minX(), body.minY() - kPopoverArrowLength, body.width(),
                        body.height() + kPopoverArrowLength);
    case PopoverArrowDirection::down:
      return Rect::make(body.minX(), body.minY(), body.width(),
                        body.height() + kPopoverArrowLength);
    case PopoverArrowDirection::left:
      return Rect::make(body.minX() - kPopoverArrowLength, body.minY(),
                        body.width() + kPopoverArrowLength, body.height());
    // The remaining case is an arrow pointing right: it stands on the body's right edge, so only
    // the width grows.
    default:
      return Rect::make(body.minX(), body.minY(), body.width() + kPopoverArrowLength,
                        body.height());
  }
}

PopoverPlacement placePopover(const PopoverPresentationController& popover, Size size,
                              const Rect& area) {
  PopoverPlacement placement;
  // The centred body is the answer whenever there is no usable anchor or no permitted direction.
  placement.body = Rect::make(area.midX() - size.width / 2, area.midY() - size.height / 2,
                              size.width, size.height);
  const auto anchor = popover.anchorRect();
  if (!anchor) return placement;
  // x serves the sides above and below, y the sides to the left and right: centred on the anchor,
  // then slid along it to stay inside the area.
  const double x =
      clampInto(anchor->midX() - size.width / 2, area.minX(), area.maxX() - size.width);
  const double y =
      clampInto(anchor->midY() - size.height / 2, area.minY(), area.maxY() - size.height);
  struct Side {
    PopoverArrowDirection arrow;
    double room;  // along the side's axis, beside the anchor and its arrow
    double needed;
    Rect body;
  };
  const double gap = kPopoverArrowLength;
  // The order of the entries is the order of preference, since the search stops at the first fit.
  const std::array<Side, 4> sides = {{
      {PopoverArrowDirection::up, area.maxY() - anchor->maxY() - gap, size.height,
       Rect::make(x, anchor->maxY() + gap, size.width, size.height)},
      {PopoverArrowDirection::down, anchor->minY() - gap - area.minY(), size.height,
       Rect::make(x, anchor->minY() - gap - size.height, size.width, size.height)},
      {PopoverArrowDirection::left, area.maxX() - anchor->maxX() - gap, size.width,
       Rect::make(anchor->maxX() + gap, y, size.width, size.height)},
      {PopoverArrowDirection::right, anchor->minX() - gap - area.minX(), size.width,
       Rect::make(anchor->minX() - gap - size.width, y, size.width, size.height)},
  }};
  const Side* chosen = nullptr;
  for (const Side& side : sides) {
    if (!contains(popover.permittedArrowDirections(), side.arrow)) continue;
    if (side.room >= side.needed) {
      chosen = &side;
      break;
    }
    // While nothing fits, the side with the smallest shortfall is kept. 200 points of room for a
    // height of 300 lack 100, but 150 for a width of 200 lack only 50, so the latter wins. The
    // strict comparison leaves ties to the earlier side.
    if (!chosen || side.room - side.needed > chosen->room - chosen->needed) chosen = &side;
  }
  if (!chosen) return placement;
  Rect body = chosen->body;
  // On a side without enough room, this pushes the body back over the anchor.
  body.origin = {clampInto(body.minX(), area.minX(), area.maxX() - size.width),
                 clampInto(body.minY(), area.minY(), area.maxY() - size.height)};
  placement.body = body;
  if (chosen->room < chosen->needed) return placement;  // the body had to cover the anchor
  placement.arrow = chosen->arrow;
  const bool vertical =
      chosen->arrow == PopoverArrowDirection::up || chosen->arrow == PopoverArrowDirection::down;
  if (vertical) {
    // The tip follows the anchor's middle but stops short of the corners. For a body starting at x
    // = 10 and an anchor centred on x = 15, the tip lands at 35.
    placement.arrowTip = {
        clampInto(anchor->midX(), body.minX() + kCornerClearance, body.maxX() - kCornerClearance),
        chosen->arrow == PopoverArrowDirection::up ? anchor->maxY() : anchor->minY()};
  } else {
    placement.arrowTip = {
        chosen->arrow == PopoverArrowDirection::left ? anchor->maxX() : anchor->minX(),
        clampInto(anchor->midY(), body.minY() + kCornerClearance, body.maxY() - kCornerClearance)};
  }
  return placement;
}

Rect popoverArea(const View& window) {
  Rect area = window.bounds().inset(window.safeAreaInsets()).insetBy(kScreenMargin, kScreenMargin);
  // The window is both the root of the search and the space the bars are converted to.
  avoidTabBars(window, window, area);
  return area;
}

Path popoverOutline(const Rect& body, double radius, std::optional<PopoverArrowDirection> arrow,
                    Point tip, bool roundBottom) {
  Path outline = roundBottom
                     ? Path::roundedRect(body, radius)
                     : Path::roundedRect(body, radius, RectCorner::topLeft | RectCorner::topRight);
  if (!arrow) return outline;
  const double half = kPopoverArrowLength;
  Path triangle;
  switch (*arrow) {
    case PopoverArrowDirection::up:
      // The base is 26 points wide and sits 1 point inside the body, so the two shapes overlap
      // instead of merely meeting at the edge. The other directions do the same.
      triangle.moveTo({tip.x - half, body.minY() + 1});
      triangle.lineTo(tip);
      triangle.lineTo({tip.x + half, body.minY() + 1});
      break;
    case PopoverArrowDirection::down:
      triangle.moveTo({tip.x - half, body.maxY() - 1});
      triangle.lineTo(tip);
      triangle.lineTo({tip.x + half, body.maxY() - 1});
      break;
    case PopoverArrowDirection::left:
      triangle.moveTo({body.minX() + 1, tip.y - half});
      triangle.lineTo(tip);
      triangle.lineTo({body.minX() + 1, tip.y + half});
      break;
    default:
      triangle.moveTo({body.maxX() - 1, tip.y - half});
      triangle.lineTo(tip);
      triangle.lineTo({body.maxX() - 1, tip.y + half});
      break;
  }
  triangle.close();
  outline.append(triangle);
  return outline;
}

void castPopoverShadow(Layer& layer) {
  layer.setShadowColor(Color::black());
  layer.setShadowOpacity(0.25);
  layer.setShadowRadius(12);
  layer.setShadowOffset(Size{0, 4});
}

}  // namespace platform
