#pragma once

// Popover anchoring for presented controllers, and small helpers over the presentation chain.
//
// ViewController::present() places a sheet or popover centred on a tablet; a controller that
// shows as a popover (an action sheet, a share sheet) keeps a PopoverPresentationController
// naming what it points at, and moves its view next to that anchor when it appears. On a phone
// the anchor is ignored: popovers show as sheets there.
//
// Invariants:
//   1. The source view and the bar button item are held weakly: an anchor that is gone leaves the
//      popover centred, as if none had been given.
//   2. anchorRect() is in window coordinates; the source rect defaults to the source view's
//      bounds.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/graphics/geometry.hpp"
#include "platform/ui/view_controller.hpp"

namespace platform {

class BarButtonItem;
class View;

/// Where a popover's arrow may point, as a bit set (the platform's own values).
enum class PopoverArrowDirection : std::uint32_t {
  up = 1u << 0,
  down = 1u << 1,
  left = 1u << 2,
  right = 1u << 3,
  any = 15,
};
constexpr PopoverArrowDirection operator|(PopoverArrowDirection a, PopoverArrowDirection b) {
  return static_cast<PopoverArrowDirection>(static_cast<std::uint32_t>(a) |
                                            static_cast<std::uint32_t>(b));
}
constexpr bool contains(PopoverArrowDirection set, PopoverArrowDirection direction) {
  return (static_cast<std::uint32_t>(set) & static_cast<std::uint32_t>(direction)) != 0;
}

class PopoverPresentationController {
 public:
  std::shared_ptr<View> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const std::shared_ptr<View>& view) { sourceView_ = view; }
  /// In the source view's coordinates; empty: the source view's bounds.
  const std::optional<Rect>& sourceRect() const { return sourceRect_; }
  void setSourceRect(std::optional<Rect> rect) { sourceRect_ = rect; }
  std::shared_ptr<BarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
  void setBarButtonItem(const std::shared_ptr<BarButtonItem>& item) { barButtonItem_ = item; }
  PopoverArrowDirection permittedArrowDirections() const { return arrows_; }
  void setPermittedArrowDirections(PopoverArrowDirection arrows) { arrows_ = arrows; }

  /// True when a source view or a bar button item (still alive) anchors the popover.
  bool hasAnchor() const;
  /// The anchor in window coordinates, when there is one that lies in a window.
  std::optional<Rect> anchorRect() const;
  /// Where a popover of `size` goes next to the anchor inside `area` (window coordinates): below
  /// it when up is permitted, else above, else beside; always kept inside `area`. Centred in
  /// `area` without an anchor.
  Rect frameFor(Size size, const Rect& area) const;

 private:
  std::weak_ptr<View> sourceView_;
  std::optional<Rect> sourceRect_;
  std::weak_ptr<BarButtonItem> barButtonItem_;
  PopoverArrowDirection arrows_ = PopoverArrowDirection::any;
};

/// The base of the controllers that float over a screen (alerts, action sheets, the share
/// sheet): a popover on a tablet, an overlay on a phone (a popover presented from a window that is
/// not a tablet's adapts to one). It keeps the popover settings and places its view each time it
/// appears or lays out inside a window.
class FloatingController : public ViewController {
 public:
  PopoverPresentationController& popoverPresentationController() { return popover_; }
  const PopoverPresentationController& popoverPresentationController() const { return popover_; }
  bool showsAsPopover() const {
    return modalPresentationStyle() == ModalPresentationStyle::popover;
  }
  /// The bounds of the window the controller is presented from, if it is presented from one.
  std::optional<Rect> presenterArea() const;

  void viewWillAppear(bool animated) override { place(); }
  void viewDidAppear(bool animated) override { place(); }
  void viewWillLayoutSubviews() override { place(); }

 protected:
  /// Places the view for the window's bounds (`area`); called only inside a window.
  virtual void placeIn(const Rect& area) = 0;

 private:
  void place();

  PopoverPresentationController popover_;
};

/// The controller at the end of the presentation chain that starts at `controller`: the one
/// presenting nothing (`controller` itself when it presents nothing).
std::shared_ptr<ViewController> topMostPresented(const std::shared_ptr<ViewController>& controller);

}  // namespace platform
