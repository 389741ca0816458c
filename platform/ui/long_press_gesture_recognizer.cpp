/*
 * Recognizes a press held in place by pairing touch callbacks with a delayed block on the main run
 * loop. touchesBegan starts the timer, and movement, lift-off, cancellation or a reset voids it by
 * raising generation_, since the queued block itself is not withdrawn. The block begins the
 * gesture only if its generation is still current.
 */
#include "platform/ui/long_press_gesture_recognizer.hpp"

#include <cmath>

#include "platform/foundation/run_loop.hpp"

namespace platform {

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  // Only a lone finger starts the timer.
  if (touches.empty() || numberOfTouches() != 1) return;
  start_ = touches.front()->locationInWindow();
  const auto generation = ++generation_;
  // The weak pointer lets the recognizer be destroyed while the timer is pending; the block then
  // does nothing.
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  RunLoop::main().asyncAfter(minimumPressDuration_, [weak, generation] {
    auto self = std::static_pointer_cast<LongPressGestureRecognizer>(weak.lock());
    if (!self || self->generation_ != generation) return;
    if (self->state() == GestureRecognizerState::possible && self->numberOfTouches() > 0) {
      self->setState(GestureRecognizerState::began);
    }
  });
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const TouchEvent&) {
  if (touches.empty()) return;
  const Point p = touches.front()->locationInWindow();
  if (state() == GestureRecognizerState::possible) {
    // With the default limit of 10, a move of (6, 8) is exactly 10 and still allowed, while (6, 9)
    // fails. Once the press has begun, distance no longer matters.
    if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement_) {
      ++generation_;
      setState(GestureRecognizerState::failed);
    }
  } else if (state() == GestureRecognizerState::began ||
             state() == GestureRecognizerState::changed) {
    setState(GestureRecognizerState::changed);
  }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet&, const TouchEvent&) {
  // The press goes on until the last finger lifts.
  if (numberOfTouches() > 0) return;
  ++generation_;
  if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
    setState(GestureRecognizerState::ended);
  } else if (state() == GestureRecognizerState::possible) {
    setState(GestureRecognizerState::failed);
  }
}

void LongPressGestureRecognizer::touchesCancelled(const TouchSet&, const TouchEvent&) {
  ++generation_;
  if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
    setState(GestureRecognizerState::cancelled);
  } else if (state() == GestureRecognizerState::possible) {
    setState(GestureRecognizerState::failed);
  }
}

}  // namespace platform
