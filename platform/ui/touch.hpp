#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/date.hpp"
#include "platform/graphics/geometry.hpp"

namespace platform {

class GestureRecognizer;
class View;
class Window;

enum class TouchPhase { began, moved, stationary, ended, cancelled };

/// One finger on the screen, from touch-down to lift-off. Identity is the object: the same
/// Touch is delivered in every phase.
class Touch {
 public:
  Touch(std::weak_ptr<Window> window, Point locationInWindow, Date timestamp)
      : window_(std::move(window)),
        location_(locationInWindow),
        previous_(locationInWindow),
        timestamp_(timestamp) {}

  TouchPhase phase() const { return phase_; }
  Date timestamp() const { return timestamp_; }
  int tapCount() const { return tapCount_; }
  /// The view the touch began in (found by hit testing); it keeps it until lift-off.
  std::shared_ptr<View> view() const { return view_.lock(); }
  std::shared_ptr<Window> window() const { return window_.lock(); }
  /// The location in a view's coordinates; no view means the window's.
  Point location(const View* in) const;
  Point previousLocation(const View* in) const;
  Point locationInWindow() const { return location_; }
  const std::vector<std::weak_ptr<GestureRecognizer>>& gestureRecognizers() const {
    return recognizers_;
  }

  // Set by the window's dispatch.
  void update(TouchPhase phase, Point locationInWindow, Date timestamp) {
    phase_ = phase;
    previous_ = location_;
    location_ = locationInWindow;
    timestamp_ = timestamp;
  }
  void setView(std::weak_ptr<View> view) { view_ = std::move(view); }
  void setTapCount(int count) { tapCount_ = count; }
  void setGestureRecognizers(std::vector<std::weak_ptr<GestureRecognizer>> recognizers) {
    recognizers_ = std::move(recognizers);
  }

 private:
  std::weak_ptr<Window> window_;
  std::weak_ptr<View> view_;
  Point location_;  // window coordinates
  Point previous_;  // window coordinates
  Date timestamp_;
  TouchPhase phase_ = TouchPhase::began;
  int tapCount_ = 1;
  std::vector<std::weak_ptr<GestureRecognizer>> recognizers_;
};

using TouchSet = std::vector<std::shared_ptr<Touch>>;

/// The touches of one delivery and the time it happened.
struct TouchEvent {
  TouchSet allTouches;
  Date timestamp;
};

}  // namespace platform
