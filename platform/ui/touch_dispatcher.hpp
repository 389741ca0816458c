#pragma once

// TouchDispatcher: delivers a window's touches to gesture recognizers and views, and arbitrates
// between recognizers (see gesture_recognizer.hpp for the rules).
//
// States of one touch sequence: idle (no touches, no recognizer in play) -> tracking (touches
// down: beginTouch) -> settling (touches up, some recognizer still possible or waiting: a
// timer may still decide it) -> idle (every recognizer finished: all reset).
// Invariants:
//   1. A touch goes to the view it began in (hit-tested once) and to the enabled recognizers
//      of that view and its ancestors, deepest first, that accept it.
//   2. Once a recognizer that cancels touches in its view starts, the view gets
//      touchesCancelled for the touches it holds and nothing more from this sequence.
//   3. A held (waiting) request is granted or turned into failure as soon as the recognizers
//      it waits for settle.

#include <map>
#include <memory>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/graphics/geometry.hpp"
#include "platform/ui/gesture_recognizer.hpp"
#include "platform/ui/touch.hpp"

namespace platform {

class View;
class Window;

class TouchDispatcher {
 public:
  explicit TouchDispatcher(Window& window) : window_(window) {}

  /// A finger goes down at a point in window coordinates.
  std::shared_ptr<Touch> beginTouch(Point location, std::optional<Date> timestamp = {});
  void moveTouch(const std::shared_ptr<Touch>& touch, Point location,
                 std::optional<Date> timestamp = {});
  void endTouch(const std::shared_ptr<Touch>& touch, std::optional<Date> timestamp = {});
  void cancelTouch(const std::shared_ptr<Touch>& touch);

  /// A recognizer asks for a state (called from GestureRecognizer::setState).
  void request(GestureRecognizer& recognizer, GestureRecognizerState state);

  const TouchSet& activeTouches() const { return touches_; }

 private:
  enum class Verdict { grant, hold, fail };
  struct Delivery {
    std::shared_ptr<Touch> touch;
    std::weak_ptr<View> view;
    bool cancelled = false;  // the view got touchesCancelled; it hears nothing more
  };

  void liftTouch(const std::shared_ptr<Touch>& touch, TouchPhase phase,
                 std::optional<Date> timestamp);
  Verdict judge(GestureRecognizer& recognizer, GestureRecognizerState state);
  bool requiresFailureOf(GestureRecognizer& waiting, GestureRecognizer& other);
  bool simultaneous(GestureRecognizer& a, GestureRecognizer& b);
  void grant(GestureRecognizer& recognizer, GestureRecognizerState state);
  void settleHeld();
  void cancelViewTouches();
  void finishIfSettled();
  TouchEvent event(Date timestamp) const;
  Date now() const;

  Window& window_;
  TouchSet touches_;  // touches down, in order
  std::map<const Touch*, Delivery> deliveries_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;  // in play this sequence
  std::map<const GestureRecognizer*, GestureRecognizerState> held_;
  int depth_ = 0;  // nesting of request() calls
};

}  // namespace platform
