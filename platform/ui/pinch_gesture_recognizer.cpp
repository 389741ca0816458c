/*
 * Turns the distance between two fingers into a scale factor and a gesture state. touchesBegan
 * stores the starting distance, touchesMoved divides the current distance by it, and the ended and
 * cancelled handlers close the gesture. didReset must clear the stored distance between gestures,
 * because a new one is taken only while it is 0.
 */
#include "platform/ui/pinch_gesture_recognizer.hpp"

#include <cmath>

namespace platform {

namespace {

bool isActive(GestureRecognizerState state) {
  return state == GestureRecognizerState::began || state == GestureRecognizerState::changed;
}

}  // namespace

double PinchGestureRecognizer::span() const {
  const TouchSet& touches = trackedTouches();
  if (touches.size() < 2) return 0;
  const Point a = touches[0]->locationInWindow();
  const Point b = touches[1]->locationInWindow();
  return std::hypot(b.x - a.x, b.y - a.y);
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const TouchEvent&) {
  // A third finger fails a gesture that is still possible; one already under way carries on with
  // the first two tracked touches.
  if (numberOfTouches() > 2) {
    if (state() == GestureRecognizerState::possible) setState(GestureRecognizerState::failed);
    return;
  }
  if (numberOfTouches() == 2 && startSpan_ == 0) startSpan_ = span();
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const TouchEvent&) {
  // Two touches on the same point leave startSpan_ at 0, so this also prevents a division by zero.
  if (numberOfTouches() < 2 || startSpan_ <= 0) return;
  const double current = span();
  // Written before the state, so scale() is current when the state changes. From a start of 100
  // points, 107 gives 1.07 and stays possible, while 108 gives 1.08 and begins.
  scale_ = current / startSpan_;
  if (state() == GestureRecognizerState::possible) {
    if (std::abs(current - startSpan_) >= hysteresis) setState(GestureRecognizerState::began);
  } else if (isActive(state())) {
    setState(GestureRecognizerState::changed);
  }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet&, const TouchEvent&) {
  if (isActive(state())) {
    setState(GestureRecognizerState::ended);
  } else if (state() == GestureRecognizerState::possible && numberOfTouches() == 0) {
    setState(GestureRecognizerState::failed);
  }
}

void PinchGestureRecognizer::touchesCancelled(const TouchSet&, const TouchEvent&) {
  if (isActive(state())) {
    setState(GestureRecognizerState::cancelled);
  } else if (state() == GestureRecognizerState::possible) {
    setState(GestureRecognizerState::failed);
  }
}

void PinchGestureRecognizer::didReset() {
  startSpan_ = 0;
  scale_ = 1;
}

}  // namespace platform
