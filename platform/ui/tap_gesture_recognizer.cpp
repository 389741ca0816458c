/*
 * Counts taps from the touch callbacks: touchesBegan notes the start point and the most fingers
 * down, touchesMoved watches for drift, and touchesEnded recognizes the gesture, fails it or
 * starts a wait for the next tap. A pending timer is not cancelled; it carries the generation it
 * was started with and does nothing once timerGeneration_ has moved on.
 */
#include "platform/ui/tap_gesture_recognizer.hpp"

#include <algorithm>
#include <cmath>

#include "platform/foundation/run_loop.hpp"

namespace platform {

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  ++timerGeneration_;  // the next tap arrived in time
  const int down = static_cast<int>(trackedTouches().size());
  maxTouches_ = std::max(maxTouches_, down);
  if (down > touchesRequired_) return setState(GestureRecognizerState::failed);
  if (down == 1 && !touches.empty()) start_ = touches.front()->locationInWindow();
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const TouchEvent&) {
  for (const auto& touch : touches) {
    const Point p = touch->locationInWindow();
    if (std::hypot(p.x - start_.x, p.y - start_.y) > allowableMovement) {
      return setState(GestureRecognizerState::failed);
    }
  }
}

void TapGestureRecognizer::touchesEnded(const TouchSet&, const TouchEvent&) {
  // The dispatcher untracks a touch before this call, so the count is of fingers still down and
  // the tap is judged at the last lift-off.
  if (state() != GestureRecognizerState::possible || numberOfTouches() > 0) return;
  if (maxTouches_ != touchesRequired_) return setState(GestureRecognizerState::failed);
  maxTouches_ = 0;
  if (++tapsSoFar_ >= tapsRequired_) {
    tapsSoFar_ = 0;
    return setState(recognizedState);
  }
  // Wait for the next tap; give up if it does not come in time.
  const auto generation = ++timerGeneration_;
  // Held weakly, so a pending timer does not keep the recognizer alive.
  std::weak_ptr<GestureRecognizer> weak = weak_from_this();
  RunLoop::main().asyncAfter(maximumTapInterval, [weak, generation] {
    auto self = std::static_pointer_cast<TapGestureRecognizer>(weak.lock());
    if (!self || self->timerGeneration_ != generation) return;
    self->tapsSoFar_ = 0;
    self->setState(GestureRecognizerState::failed);
  });
}

void TapGestureRecognizer::touchesCancelled(const TouchSet&, const TouchEvent&) {
  setState(GestureRecognizerState::failed);
}

void TapGestureRecognizer::didReset() {
  tapsSoFar_ = 0;
  maxTouches_ = 0;
  ++timerGeneration_;
}

}  // namespace platform
