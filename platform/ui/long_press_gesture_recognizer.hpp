#pragma once

// LongPressGestureRecognizer: begins when a finger has stayed down for
// minimumPressDuration (timed on the main run loop's clock) without moving more than
// allowableMovement; changes with moves after that and ends at lift-off.

#include <cstdint>

#include "platform/ui/gesture_recognizer.hpp"

namespace platform {

class LongPressGestureRecognizer : public GestureRecognizer {
 public:
  using GestureRecognizer::GestureRecognizer;

  double minimumPressDuration() const { return minimumPressDuration_; }
  void setMinimumPressDuration(double seconds) { minimumPressDuration_ = seconds; }
  double allowableMovement() const { return allowableMovement_; }
  void setAllowableMovement(double points) { allowableMovement_ = points; }

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 protected:
  void didReset() override { ++generation_; }

 private:
  double minimumPressDuration_ = 0.5;  // seconds
  double allowableMovement_ = 10;      // points
  Point start_;                        // window coordinates
  std::uint64_t generation_ = 0;       // bumps to void a pending press timer
};

}  // namespace platform
