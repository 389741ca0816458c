/*
 * Turns touches in window coordinates into a translation and a velocity, and drives the
 * recognizer's state from them. The first touch sets the origin, each move adds a sample, and the
 * translation is the newest sample minus the origin. Both results stay in window space until a
 * caller asks for them in a view's space.
 */
#include "platform/ui/pan_gesture_recognizer.hpp"

#include <cmath>

#include "platform/ui/view.hpp"

namespace platform {

Point PanGestureRecognizer::current() const {
  if (!samples_.empty()) return samples_.back().location;
  return origin_;
}

// Converts both ends of the vector and subtracts, so the view's position cancels out and only its
// scale or rotation counts.
Point PanGestureRecognizer::toView(Point v, const View* in) const {
  if (in == nullptr) return v;
  const Point a = in->convertFrom(Point{0, 0}, nullptr);
  const Point b = in->convertFrom(v, nullptr);
  return Point{b.x - a.x, b.y - a.y};
}

Point PanGestureRecognizer::translation(const View* in) const {
  const Point c = current();
  return toView(Point{c.x - origin_.x, c.y - origin_.y}, in);
}

// With the finger at (50, 80), setting a zero translation moves the origin to (50, 80), so later
// reads count from there.
void PanGestureRecognizer::setTranslation(Point translation, const View* in) {
  // Bring the vector into window space, then move the origin so that it reads back.
  Point t = translation;
  if (in != nullptr) {
    const Point a = in->convert(Point{0, 0}, nullptr);
    const Point b = in->convert(translation, nullptr);
    t = Point{b.x - a.x, b.y - a.y};
  }
  const Point c = current();
  origin_ = Point{c.x - t.x, c.y - t.y};
  hasOrigin_ = true;
}

Point PanGestureRecognizer::velocity(const View* in) const {
  return toView(velocity_, in);
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const TouchEvent& event) {
  // Too many fingers fail the gesture only before it has begun; one in progress carries on.
  if (static_cast<int>(numberOfTouches()) > maxTouches_) {
    if (state() == GestureRecognizerState::possible) setState(GestureRecognizerState::failed);
    return;
  }
  if (!hasOrigin_ && !touches.empty()) {
    origin_ = touches.front()->locationInWindow();
    hasOrigin_ = true;
    samples_.push_back(Sample{origin_, event.timestamp});
  }
}

void PanGestureRecognizer::touchesMoved(const TouchSet& touches, const TouchEvent& event) {
  if (touches.empty()) return;
  const Sample sample{touches.front()->locationInWindow(), event.timestamp};
  samples_.push_back(sample);
  // Two samples are kept however old they are, so a move after a long pause still has a span to
  // measure.
  while (samples_.size() > 2 &&
         sample.time.timeIntervalSince(samples_.front().time) > velocityWindow) {
    samples_.pop_front();
  }
  const Sample& first = samples_.front();
  const double dt = sample.time.timeIntervalSince(first.time);
  // Samples with equal times would divide by zero, so the last velocity stands. A move of 20
  // points in 0.05 seconds gives 400 points per second.
  if (dt > 0) {
    velocity_ = Point{(sample.location.x - first.location.x) / dt,
                      (sample.location.y - first.location.y) / dt};
  }
  if (state() == GestureRecognizerState::possible) {
    const Point t = translation(nullptr);
    // The distance is straight-line: a move of 6 across and 8 down is exactly 10 and begins the
    // gesture.
    if (static_cast<int>(numberOfTouches()) >= minTouches_ && std::hypot(t.x, t.y) >= hysteresis) {
      setState(GestureRecognizerState::began);
    }
  } else if (state() == GestureRecognizerState::began ||
             state() == GestureRecognizerState::changed) {
    setState(GestureRecognizerState::changed);
  }
}

void PanGestureRecognizer::touchesEnded(const TouchSet&, const TouchEvent&) {
  // Lifting one of several fingers does not end the gesture; the last one does.
  if (numberOfTouches() > 0) return;
  if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
    setState(GestureRecognizerState::ended);
  } else if (state() == GestureRecognizerState::possible) {
    setState(GestureRecognizerState::failed);
  }
}

void PanGestureRecognizer::touchesCancelled(const TouchSet&, const TouchEvent&) {
  if (state() == GestureRecognizerState::began || state() == GestureRecognizerState::changed) {
    setState(GestureRecognizerState::cancelled);
  } else if (state() == GestureRecognizerState::possible) {
    setState(GestureRecognizerState::failed);
  }
}

void PanGestureRecognizer::didReset() {
  // The next touch-down sets a new origin.
  hasOrigin_ = false;
  samples_.clear();
}

}  // namespace platform
