/*
 * Keeps a recognizer's state, its tracked touches and a snapshot of their window positions. A
 * state request goes through the dispatcher of the view's window when there is one, otherwise
 * straight to applyState(), which stores the state and runs the actions. The snapshot is separate
 * from the touch list, so reset() can empty the list while location() still answers.
 */
#include "platform/ui/gesture_recognizer.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"
#include "platform/ui/touch_dispatcher.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"

namespace platform {

GestureRecognizer::GestureRecognizer(Action action) {
  if (action) actions_.push_back(std::move(action));
}

void GestureRecognizer::setEnabled(bool enabled) {
  enabled_ = enabled;
  // A recognizer still in possible has nothing to cancel and keeps its state.
  if (!enabled &&
      (state_ == GestureRecognizerState::began || state_ == GestureRecognizerState::changed)) {
    setState(GestureRecognizerState::cancelled);
  }
}

Point GestureRecognizer::location(const View* in) const {
  const auto& points = lastLocations_;
  if (points.empty()) return Point{};
  double x = 0, y = 0;
  for (const auto& p : points) {
    x += p.x;
    y += p.y;
  }
  // Touches at (10, 20) and (30, 40) give (20, 30), in window coordinates; a null view returns
  // that unconverted.
  const Point centroid{x / points.size(), y / points.size()};
  if (in == nullptr) return centroid;
  return in->convertFrom(centroid, nullptr);
}

void GestureRecognizer::reset() {
  state_ = GestureRecognizerState::possible;
  touches_.clear();
  didReset();
}

void GestureRecognizer::trackTouch(const std::shared_ptr<Touch>& touch) {
  if (!tracks(touch.get())) touches_.push_back(touch);
  lastLocations_.clear();
  for (const auto& t : touches_) lastLocations_.push_back(t->locationInWindow());
}

void GestureRecognizer::untrackTouch(const Touch* touch) {
  // Keep the lift-off point as the location of a finished gesture.
  lastLocations_.clear();
  // Taken before the erase, so the lifted touch still counts; erasing first would leave no
  // location after the last lift-off.
  for (const auto& t : touches_) lastLocations_.push_back(t->locationInWindow());
  touches_.erase(
      std::remove_if(touches_.begin(), touches_.end(),
                     [touch](const std::shared_ptr<Touch>& t) { return t.get() == touch; }),
      touches_.end());
}

bool GestureRecognizer::tracks(const Touch* touch) const {
  return std::any_of(touches_.begin(), touches_.end(),
                     [touch](const std::shared_ptr<Touch>& t) { return t.get() == touch; });
}

void GestureRecognizer::applyState(GestureRecognizerState state) {
  state_ = state;
  if (state == GestureRecognizerState::possible || state == GestureRecognizerState::failed) return;
  // An action may drop the last outside reference or change the targets, so the recognizer is held
  // and a copy of the list is run.
  auto keep = shared_from_this();
  for (const auto& action : std::vector(actions_)) action(*this);
}

void GestureRecognizer::setState(GestureRecognizerState state) {
  assertMainThread();
  if (state == state_) {
    // A repeated changed reports further movement and needs no new arbitration; other repeats are
    // ignored.
    if (state == GestureRecognizerState::changed) applyState(state);
    return;
  }
  // Refresh the location while touches are down.
  if (!touches_.empty()) {
    lastLocations_.clear();
    for (const auto& t : touches_) lastLocations_.push_back(t->locationInWindow());
  }
  auto v = view();
  Window* window = v ? v->window() : nullptr;
  if (window != nullptr) {
    window->touchDispatcher().request(*this, state);
  } else {
    applyState(state);
  }
}

}  // namespace platform
