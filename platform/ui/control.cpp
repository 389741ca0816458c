/*
 * Follows one touch from press to release and turns its progress into events, which sendActions()
 * matches against the registrations by overlapping event bits. touchesBegan() picks the touch, and
 * the later handlers skip other touches by comparing pointers with trackedTouch_. With no touch to
 * follow, calls go on to View's handlers. Tracking and highlight are updated before the actions
 * run, so an action sees the new state.
 */
#include "platform/ui/control.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"
#include "platform/ui/tap_gesture_recognizer.hpp"

namespace platform {

void Control::setEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  if (!enabled) {
    // A press in progress ends silently here: cancelTracking() sends no event, so no touchCancel
    // action runs.
    if (tracking_) cancelTracking();
    highlighted_ = false;
  }
  setNeedsDisplay();
  setNeedsLayout();
}

void Control::setSelected(bool selected) {
  selected_ = selected;
  setNeedsDisplay();
  setNeedsLayout();
}

void Control::setHighlighted(bool highlighted) {
  highlighted_ = highlighted;
  setNeedsDisplay();
  setNeedsLayout();
}

// Built from the flags at each call, so bits combine: a selected control under a finger gives 4 |
// 1 = 5.
ControlState Control::state() const {
  ControlState s = ControlState::normal;
  if (highlighted_) s = s | ControlState::highlighted;
  if (!enabled_) s = s | ControlState::disabled;
  if (selected_) s = s | ControlState::selected;
  return s;
}

void Control::addTarget(std::weak_ptr<const void> target, Action action, ControlEvent events,
                        std::string name) {
  registrations_.push_back(
      Registration{true, std::move(target), std::move(action), events, std::move(name)});
}

void Control::addAction(Action action, ControlEvent events, std::string name) {
  registrations_.push_back(Registration{false, {}, std::move(action), events, std::move(name)});
}

void Control::removeTarget(const void* target, ControlEvent events) {
  registrations_.erase(std::remove_if(registrations_.begin(), registrations_.end(),
                                      [&](const Registration& r) {
                                        // Null matches actions without a target too. A
                                        // registration whose target is gone locks to null and so
                                        // matches no other pointer.
                                        const bool matches =
                                            target == nullptr ||
                                            (r.hasTarget && r.target.lock().get() == target);
                                        return matches && intersects(r.events, events);
                                      }),
                       registrations_.end());
}

std::vector<std::string> Control::actionNames(ControlEvent event) const {
  std::vector<std::string> names;
  for (const auto& r : registrations_) {
    if (intersects(r.events, event)) names.push_back(r.name);
  }
  return names;
}

std::size_t Control::actionCount(ControlEvent event) const {
  return static_cast<std::size_t>(
      std::count_if(registrations_.begin(), registrations_.end(),
                    [event](const Registration& r) { return intersects(r.events, event); }));
}

void Control::sendActions(ControlEvent events) {
  assertMainThread();
  // Keeps the control alive until the loop ends, since an action may drop its last other owner.
  // The control must already be owned by a shared_ptr.
  auto keep = shared_from_this();
  // Loops over a copy because an action may add or remove registrations, which would invalidate
  // the iterators; such changes count from the next send.
  for (const auto& r : std::vector(registrations_)) {
    if (!intersects(r.events, events) || !r.action) continue;
    if (r.hasTarget) {
      // The lock also holds the target for the length of its action.
      auto target = r.target.lock();
      if (!target) continue;  // the target is gone: do nothing
      r.action(*this);
    } else {
      r.action(*this);
    }
  }
}

bool Control::isInsideTrackingArea(Point point) const {
  // Negative insets grow the rect: for a control 100 points wide with bounds at 0, the area
  // reaches from x = -70 to 170.
  return bounds().insetBy(-touchSlop, -touchSlop).contains(point);
}

bool Control::beginTracking(const Touch&) {
  return true;
}

bool Control::continueTracking(const Touch&) {
  return true;
}

void Control::endTracking(const Touch&) {}

void Control::cancelTracking() {
  tracking_ = false;
  trackedTouch_ = nullptr;
  setHighlighted(false);
}

void Control::touchesBegan(const TouchSet& touches, const TouchEvent& event) {
  if (!enabled_ || tracking_ || touches.empty()) return View::touchesBegan(touches, event);
  const auto& touch = touches.front();
  trackedTouch_ = touch.get();
  touchInside_ = true;
  // The answer decides whether continueTracking() and endTracking() hear of this touch. Its events
  // are sent either way, since the later handlers go by trackedTouch_.
  tracking_ = beginTracking(*touch);
  setHighlighted(true);
  sendActions(touch->tapCount() > 1 ? ControlEvent::touchDown | ControlEvent::touchDownRepeat
                                    : ControlEvent::touchDown);
}

void Control::touchesMoved(const TouchSet& touches, const TouchEvent& event) {
  if (!enabled_ || trackedTouch_ == nullptr) return View::touchesMoved(touches, event);
  for (const auto& touch : touches) {
    if (touch.get() != trackedTouch_) continue;
    const bool inside = isInsideTrackingArea(touch->location(this));
    if (tracking_) tracking_ = continueTracking(*touch);
    // Enter and exit are sent once per crossing, ahead of the drag event of the same move: leaving
    // sends touchDragExit, then touchDragOutside.
    if (inside != touchInside_) {
      touchInside_ = inside;
      setHighlighted(inside);
      sendActions(inside ? ControlEvent::touchDragEnter : ControlEvent::touchDragExit);
    }
    sendActions(inside ? ControlEvent::touchDragInside : ControlEvent::touchDragOutside);
  }
}

void Control::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  if (!enabled_ || trackedTouch_ == nullptr) return View::touchesEnded(touches, event);
  for (const auto& touch : touches) {
    if (touch.get() != trackedTouch_) continue;
    const bool inside = isInsideTrackingArea(touch->location(this));
    touchInside_ = inside;
    if (tracking_) endTracking(*touch);
    // The touch is let go before the actions run, so an action that disables the control finds no
    // tracking to cancel.
    tracking_ = false;
    trackedTouch_ = nullptr;
    setHighlighted(false);
    // Both bits go in one call, so an action registered for both runs once.
    sendActions(inside ? ControlEvent::touchUpInside | ControlEvent::primaryActionTriggered
                       : ControlEvent::touchUpOutside);
  }
}

void Control::touchesCancelled(const TouchSet& touches, const TouchEvent& event) {
  if (trackedTouch_ == nullptr) return View::touchesCancelled(touches, event);
  cancelTracking();
  sendActions(ControlEvent::touchCancel);
}

bool Control::gestureRecognizerShouldBegin(GestureRecognizer& recognizer) {
  // A single tap on an ancestor would swallow the control's own tap.
  auto owner = recognizer.view();
  // The control's own tap recognizers may begin, and so may other kinds of recognizer on an
  // ancestor.
  if (owner.get() != this && dynamic_cast<TapGestureRecognizer*>(&recognizer) != nullptr) {
    return false;
  }
  return true;
}

}  // namespace platform
