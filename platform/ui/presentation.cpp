/*
 * Resolves what a popover points at and places floating controllers. frameFor() builds on
 * anchorRect(), which turns the source view or bar button into a window rect. FloatingController
 * calls place() when its view appears or lays out, and that passes the window's bounds to the
 * subclass's placeIn(). Both this and presenterArea() do nothing useful until the view concerned
 * is in a window.
 */
#include "platform/ui/presentation.hpp"

#include <algorithm>

#include "platform/ui/navigation_item.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/view_controller.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

// The gap between the anchor and the popover's edge, standing in for the arrow (points).
constexpr double kArrowLength = 13;

}  // namespace

bool PopoverPresentationController::hasAnchor() const {
  // This can be true while anchorRect() is empty, because it does not ask whether the view lies in
  // a window.
  return sourceView() != nullptr || (barButtonItem() && barButtonItem()->view());
}

std::optional<Rect> PopoverPresentationController::anchorRect() const {
  std::shared_ptr<View> view = sourceView();
  std::optional<Rect> local = sourceRect_;
  if (!view) {
    if (auto item = barButtonItem()) view = item->view();
    // The source view takes precedence over the bar button. sourceRect_ is in that view's
    // coordinates, so it means nothing once another view stands in.
    local.reset();  // a bar button points at its whole view
  }
  if (!view || view->window() == nullptr) return std::nullopt;
  return view->convert(local.value_or(view->bounds()), nullptr);
}

Rect PopoverPresentationController::frameFor(Size size, const Rect& area) const {
  const auto anchor = anchorRect();
  Rect frame = Rect::make(area.midX() - size.width / 2, area.midY() - size.height / 2, size.width,
                          size.height);
  if (!anchor) return frame;
  const auto clampX = [&](double x) {
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires; an oversized popover then starts at the area's near edge.
    return std::clamp(x, area.minX(), std::max(area.minX(), area.maxX() - size.width));
  };
  const auto clampY = [&](double y) {
    return std::clamp(y, area.minY(), std::max(area.minY(), area.maxY() - size.height));
  };
  // An arrow pointing up sits on the popover's top edge: the popover hangs below the anchor.
  if (contains(arrows_, PopoverArrowDirection::up)) {
    // The first permitted direction wins without a test for room, unlike in placePopover(). In an
    // area from 0 to 800, a popover 300 high under an anchor ending at 700 would start at 713; the
    // clamp pulls it up to 500, over the anchor. With no direction permitted, the frame stays
    // centred.
    frame.origin = {clampX(anchor->midX() - size.width / 2), clampY(anchor->maxY() + kArrowLength)};
  } else if (contains(arrows_, PopoverArrowDirection::down)) {
    frame.origin = {clampX(anchor->midX() - size.width / 2),
                    clampY(anchor->minY() - kArrowLength - size.height)};
  } else if (contains(arrows_, PopoverArrowDirection::left)) {
    frame.origin = {clampX(anchor->maxX() + kArrowLength),
                    clampY(anchor->midY() - size.height / 2)};
  } else if (contains(arrows_, PopoverArrowDirection::right)) {
    frame.origin = {clampX(anchor->minX() - kArrowLength - size.width),
                    clampY(anchor->midY() - size.height / 2)};
  }
  return frame;
}

void FloatingController::place() {
  auto root = viewIfLoaded();
  // Outside a window there are no bounds to place in, so the call is skipped; a later appearance
  // or layout tries again.
  if (Window* window = root ? root->window() : nullptr) placeIn(window->bounds());
}

std::optional<Rect> FloatingController::presenterArea() const {
  const auto presenter = presentingViewController();
  const auto shown = presenter ? presenter->viewIfLoaded() : nullptr;
  const Window* window = shown ? shown->window() : nullptr;
  return window ? std::optional(window->bounds()) : std::nullopt;
}

std::shared_ptr<ViewController> topMostPresented(
    const std::shared_ptr<ViewController>& controller) {
  // A null controller comes back as null.
  auto top = controller;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

}  // namespace platform
