#pragma once

// TapGestureRecognizer: a discrete gesture, recognized when the required number of taps ends.
// A finger that moves further than allowableMovement fails it; a gap longer than
// maximumTapInterval between taps fails it (checked on the main run loop's clock).

#include <cstdint>

#include "platform/ui/gesture_recognizer.hpp"

namespace platform {

class TapGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  int numberOfTapsRequired() const { return tapsRequired_; }
  void setNumberOfTapsRequired(int taps) { tapsRequired_ = taps < 1 ? 1 : taps; }
  int numberOfTouchesRequired() const { return touchesRequired_; }
  void setNumberOfTouchesRequired(int touches) { touchesRequired_ = touches < 1 ? 1 : touches; }

  static constexpr double allowableMovement = 10;  // points
  static constexpr double maximumTapInterval =
      0.35;  // seconds between one lift-off and the next touch

  bool isContinuous() const override { return false; }
  bool isWaitingForMoreTouches() const override { return tapsSoFar_ > 0; }

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 protected:
  void didReset() override;

 private:
  int tapsRequired_ = 1;
  int touchesRequired_ = 1;
  int tapsSoFar_ = 0;
  int maxTouches_ = 0;                 // most fingers down at once in this tap
  Point start_;                        // window coordinates
  std::uint64_t timerGeneration_ = 0;  // bumps to void an earlier interval timer
};

}  // namespace platform
