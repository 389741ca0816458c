#pragma once

// PanGestureRecognizer: a continuous gesture that begins once a finger has moved
// `hysteresis` points from where it went down, changes with every move and ends at lift-off.
// Translation is measured from the touch-down point (or from the point set by
// setTranslation); velocity from the moves of the last `velocityWindow` seconds.

#include <deque>

#include "platform/ui/gesture_recognizer.hpp"

namespace platform {

class PanGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  static constexpr double hysteresis = 10;       // points
  static constexpr double velocityWindow = 0.1;  // seconds

  int minimumNumberOfTouches() const { return minTouches_; }
  void setMinimumNumberOfTouches(int n) { minTouches_ = n < 1 ? 1 : n; }
  int maximumNumberOfTouches() const { return maxTouches_; }
  void setMaximumNumberOfTouches(int n) { maxTouches_ = n < 1 ? 1 : n; }

  /// Movement since the start, as a vector in a view's space (the window's when null).
  Point translation(const View* in) const;
  void setTranslation(Point translation, const View* in);
  /// Points per second in a view's space (the window's when null).
  Point velocity(const View* in) const;

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 protected:
  void didReset() override;

 private:
  struct Sample {
    Point location;  // window coordinates
    Date time;
  };
  Point current() const;
  Point toView(Point windowVector, const View* in) const;

  int minTouches_ = 1;
  int maxTouches_ = 1000;
  Point origin_;  // window coordinates the translation is measured from
  bool hasOrigin_ = false;
  std::deque<Sample> samples_;
  Point velocity_;  // window points per second, kept after lift-off
};

}  // namespace platform
