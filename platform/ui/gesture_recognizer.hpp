#pragma once

// GestureRecognizer: turns the touches of a view (and its subviews) into a gesture.
//
// States: possible -> began -> changed* -> ended | cancelled      (continuous gestures)
//         possible -> recognized (== ended)                       (discrete gestures)
//         possible -> failed
// Subclasses ask for a state with setState(); inside a window the request goes through the
// window's touch dispatcher, which may refuse or defer it:
//   1. The delegate's gestureRecognizerShouldBegin() and the view's own answer can turn a
//      start into failed.
//   2. A recognizer that requires another to fail waits (its request is held) while the other
//      is still possible; it fails if the other recognizes, and proceeds once the other fails.
//   3. Two recognizers run together only when a delegate of either allows it; otherwise the
//      first to start makes the other fail.
// After the touches lift and every recognizer of the sequence has finished, each is reset to
// possible. Actions run on began, changed, ended (recognized) and cancelled.

#include <functional>
#include <memory>
#include <vector>

#include "platform/graphics/geometry.hpp"
#include "platform/ui/touch.hpp"

namespace platform {

class View;

enum class GestureRecognizerState { possible, began, changed, ended, cancelled, failed };
inline constexpr GestureRecognizerState recognizedState = GestureRecognizerState::ended;

class GestureRecognizer;

/// Answers a recognizer asks of its delegate; the defaults are the platform's.
class GestureRecognizerDelegate {
 public:
  virtual ~GestureRecognizerDelegate() = default;
  virtual bool gestureRecognizerShouldBegin(GestureRecognizer&) { return true; }
  virtual bool shouldReceiveTouch(GestureRecognizer&, const Touch&) { return true; }
  virtual bool shouldRecognizeSimultaneously(GestureRecognizer&, GestureRecognizer& other) {
    return false;
  }
  /// True: the recognizer waits until `other` fails.
  virtual bool shouldRequireFailure(GestureRecognizer&, GestureRecognizer& other) { return false; }
  /// True: `other` waits until the recognizer fails.
  virtual bool shouldBeRequiredToFail(GestureRecognizer&, GestureRecognizer& other) {
    return false;
  }
};

class GestureRecognizer : public std::enable_shared_from_this<GestureRecognizer> {
 public:
  using Action = std::function<void(GestureRecognizer&)>;

  explicit GestureRecognizer(Action action = {});
  virtual ~GestureRecognizer() = default;
  GestureRecognizer(const GestureRecognizer&) = delete;
  GestureRecognizer& operator=(const GestureRecognizer&) = delete;

  void addTarget(Action action) { actions_.push_back(std::move(action)); }
  void removeAllTargets() { actions_.clear(); }

  GestureRecognizerState state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  /// Disabling cancels a gesture in progress.
  void setEnabled(bool enabled);
  std::shared_ptr<View> view() const { return view_.lock(); }
  void setView(std::weak_ptr<View> view) { view_ = std::move(view); }
  std::shared_ptr<GestureRecognizerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) {
    delegate_ = std::move(delegate);
  }
  bool cancelsTouchesInView() const { return cancelsTouchesInView_; }
  void setCancelsTouchesInView(bool cancels) { cancelsTouchesInView_ = cancels; }

  /// This recognizer waits until `other` has failed.
  void requireToFail(const std::shared_ptr<GestureRecognizer>& other) {
    requiredToFail_.push_back(other);
  }
  const std::vector<std::weak_ptr<GestureRecognizer>>& requiredToFail() const {
    return requiredToFail_;
  }

  /// The centroid of the tracked touches (the last ones, after lift-off) in a view's space.
  Point location(const View* in) const;
  std::size_t numberOfTouches() const { return touches_.size(); }
  /// Discrete gestures (tap) report one recognition; continuous ones a sequence.
  virtual bool isContinuous() const { return true; }
  /// True while the gesture needs a further touch sequence to decide (a double tap).
  virtual bool isWaitingForMoreTouches() const { return false; }

  // --- called by the dispatcher ---
  virtual void touchesBegan(const TouchSet& touches, const TouchEvent& event) {}
  virtual void touchesMoved(const TouchSet& touches, const TouchEvent& event) {}
  virtual void touchesEnded(const TouchSet& touches, const TouchEvent& event) {}
  virtual void touchesCancelled(const TouchSet& touches, const TouchEvent& event) {}
  /// Back to possible with no touches; subclasses clear their own state in didReset().
  void reset();
  void trackTouch(const std::shared_ptr<Touch>& touch);
  void untrackTouch(const Touch* touch);
  bool tracks(const Touch* touch) const;
  /// Sets the state and runs the actions where the state calls for it (no arbitration).
  void applyState(GestureRecognizerState state);

 protected:
  /// Asks for a new state; see the header note for how it may be refused or held.
  void setState(GestureRecognizerState state);
  virtual void didReset() {}
  const TouchSet& trackedTouches() const { return touches_; }

 private:
  std::vector<Action> actions_;
  GestureRecognizerState state_ = GestureRecognizerState::possible;
  bool enabled_ = true;
  bool cancelsTouchesInView_ = true;
  std::weak_ptr<View> view_;
  std::weak_ptr<GestureRecognizerDelegate> delegate_;
  std::vector<std::weak_ptr<GestureRecognizer>> requiredToFail_;
  TouchSet touches_;
  std::vector<Point> lastLocations_;  // window coordinates, kept after lift-off
};

}  // namespace platform
