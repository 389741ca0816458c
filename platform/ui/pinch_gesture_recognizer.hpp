#pragma once

// PinchGestureRecognizer: a continuous two-finger gesture. It begins once the distance between
// the two touches has changed by `hysteresis` points from what it was when the second finger
// went down, changes with every later move while both are down, and ends when one lifts.
// scale() is the current distance over that starting distance; location() is the centroid.

#include "platform/ui/gesture_recognizer.hpp"

namespace platform {

class PinchGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  static constexpr double hysteresis = 8;  // points of change in the fingers' distance

  double scale() const { return scale_; }

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 protected:
  void didReset() override;

 private:
  /// The distance between the first two tracked touches (window points).
  double span() const;

  double startSpan_ = 0;  // window points; 0 until two fingers are down
  double scale_ = 1;
};

}  // namespace platform
