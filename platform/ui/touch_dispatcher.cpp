/*
 * Carries a window's touches to the gesture recognizers of the hit view and its ancestors, then to
 * the view itself, and decides which recognizers may act. State changes arrive through request(),
 * where judge() answers grant, hold or fail; a held request stays in held_ until settleHeld() can
 * decide it. The sequence ends in finishIfSettled(), which resets the recognizers once no finger
 * is down and none of them is still waiting or running. depth_ puts that check off to the
 * outermost call, so callbacks may call back in.
 */
#include "platform/ui/touch_dispatcher.hpp"

#include <algorithm>

#include "platform/foundation/main_thread.hpp"
#include "platform/foundation/run_loop.hpp"
#include "platform/ui/view.hpp"
#include "platform/ui/window.hpp"

namespace platform {

namespace {

// Ended counts as running: a recognizer that has finished keeps blocking its rivals until the
// sequence is reset.
bool isRunning(GestureRecognizerState s) {
  return s == GestureRecognizerState::began || s == GestureRecognizerState::changed ||
         s == GestureRecognizerState::ended;
}

// Counts nesting so that the end of a sequence is judged only at the outermost call.
struct DepthGuard {
  int& depth;
  explicit DepthGuard(int& d) : depth(d) { ++depth; }
  ~DepthGuard() { --depth; }
};

}  // namespace

Date TouchDispatcher::now() const {
  return RunLoop::main().now();
}

TouchEvent TouchDispatcher::event(Date timestamp) const {
  return TouchEvent{touches_, timestamp};
}

std::shared_ptr<Touch> TouchDispatcher::beginTouch(Point location, std::optional<Date> timestamp) {
  assertMainThread();
  const Date t = timestamp.value_or(now());
  auto windowRef = std::static_pointer_cast<Window>(window_.shared_from_this());
  auto touch = std::make_shared<Touch>(windowRef, location, t);
  {
    DepthGuard guard(depth_);
    auto hit = window_.hitTest(location, nullptr);
    touch->setView(hit);
    // Recorded even when no view was hit: such a touch reaches no view or recognizer, but it keeps
    // the sequence open until it is lifted.
    touches_.push_back(touch);
    if (hit) {
      std::vector<std::shared_ptr<GestureRecognizer>> accepting;
      // Collects from the hit view upwards, so the recognizers of the innermost view receive the
      // touch first.
      for (auto v = hit; v; v = v->superview()) {
        for (const auto& r : v->gestureRecognizers()) {
          auto d = r->delegate();
          if (r->isEnabled() && (!d || d->shouldReceiveTouch(*r, *touch))) accepting.push_back(r);
        }
      }
      if (touches_.size() == 1) {
        // A new sequence: recognizers left waiting from the last one and not touched now give up.
        for (const auto& r : std::vector(recognizers_)) {
          if (std::find(accepting.begin(), accepting.end(), r) == accepting.end() &&
              r->state() == GestureRecognizerState::possible) {
            request(*r, GestureRecognizerState::failed);
          }
        }
      }
      std::vector<std::weak_ptr<GestureRecognizer>> weak;
      for (const auto& r : accepting) {
        weak.push_back(r);
        // A recognizer waiting for its next tap is still listed from the previous one and must not
        // be entered twice.
        if (std::find(recognizers_.begin(), recognizers_.end(), r) == recognizers_.end()) {
          recognizers_.push_back(r);
        }
      }
      touch->setGestureRecognizers(std::move(weak));
      // Must be in place before the recognizers run, because judge() and cancelViewTouches() read
      // deliveries_ when one of them acts on touch-down.
      deliveries_[touch.get()] = Delivery{touch, hit, false};
      const TouchEvent e = event(t);
      for (const auto& r : accepting) {
        // A recognizer that has already failed or ended in this sequence gets no further fingers.
        const auto s = r->state();
        if (s == GestureRecognizerState::possible || s == GestureRecognizerState::began ||
            s == GestureRecognizerState::changed) {
          r->trackTouch(touch);
          r->touchesBegan({touch}, e);
        }
      }
      // Looked up again because a recognizer granted in the loop above may have cancelled the
      // delivery; the view then gets no touchesBegan.
      if (!deliveries_[touch.get()].cancelled) hit->touchesBegan({touch}, e);
    }
  }
  // Called outside the block, after the guard has lowered depth_ again; inside it the check would
  // return at once.
  finishIfSettled();
  return touch;
}

void TouchDispatcher::moveTouch(const std::shared_ptr<Touch>& touch, Point location,
                                std::optional<Date> timestamp) {
  assertMainThread();
  // Ignores null and touches that are not down, such as one already lifted.
  if (!touch || std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) return;
  {
    DepthGuard guard(depth_);
    const Date t = timestamp.value_or(now());
    touch->update(TouchPhase::moved, location, t);
    const TouchEvent e = event(t);
    // Loops over a copy, because a callback that begins another touch can add to recognizers_.
    for (const auto& r : std::vector(recognizers_)) {
      if (!r->tracks(touch.get())) continue;
      r->trackTouch(touch);  // refreshes its location
      r->touchesMoved({touch}, e);
    }
    const auto it = deliveries_.find(touch.get());
    if (it != deliveries_.end() && !it->second.cancelled) {
      if (auto v = it->second.view.lock()) v->touchesMoved({touch}, e);
    }
  }
  finishIfSettled();
}

void TouchDispatcher::endTouch(const std::shared_ptr<Touch>& touch, std::optional<Date> timestamp) {
  liftTouch(touch, TouchPhase::ended, timestamp);
}

void TouchDispatcher::cancelTouch(const std::shared_ptr<Touch>& touch) {
  liftTouch(touch, TouchPhase::cancelled, std::nullopt);
}

void TouchDispatcher::liftTouch(const std::shared_ptr<Touch>& touch, TouchPhase phase,
                                std::optional<Date> timestamp) {
  assertMainThread();
  if (!touch || std::find(touches_.begin(), touches_.end(), touch) == touches_.end()) return;
  const bool ended = phase == TouchPhase::ended;
  {
    DepthGuard guard(depth_);
    const Date t = timestamp.value_or(now());
    // Passing the current location makes the previous one equal to it, so a lift-off adds no
    // movement.
    touch->update(phase, touch->locationInWindow(), t);
    // Built before the erase, so allTouches still includes the lifted finger, while
    // numberOfTouches() of a recognizer no longer counts it.
    const TouchEvent e = event(t);
    touches_.erase(std::find(touches_.begin(), touches_.end(), touch));
    for (const auto& r : std::vector(recognizers_)) {
      if (!r->tracks(touch.get())) continue;
      // Untracked first, so a recognizer sees how many fingers are still down.
      r->untrackTouch(touch.get());
      if (ended) {
        r->touchesEnded({touch}, e);
      } else {
        r->touchesCancelled({touch}, e);
      }
    }
    const auto it = deliveries_.find(touch.get());
    if (it != deliveries_.end()) {
      auto v = it->second.view.lock();
      // The recognizers went first. If one of them was granted on this lift-off and cancels
      // touches in views, the view has already had touchesCancelled and gets no touchesEnded.
      if (v && !it->second.cancelled) {
        if (ended) {
          v->touchesEnded({touch}, e);
        } else {
          v->touchesCancelled({touch}, e);
        }
      }
      deliveries_.erase(touch.get());
    }
  }
  finishIfSettled();
}

// The wait can be declared in three places, and any one is enough: the waiting recognizer's own
// list, its delegate, or the delegate of the other.
bool TouchDispatcher::requiresFailureOf(GestureRecognizer& waiting, GestureRecognizer& other) {
  for (const auto& weak : waiting.requiredToFail()) {
    if (weak.lock().get() == &other) return true;
  }
  if (auto d = waiting.delegate(); d && d->shouldRequireFailure(waiting, other)) return true;
  if (auto d = other.delegate(); d && d->shouldBeRequiredToFail(other, waiting)) return true;
  return false;
}

// One delegate's yes is enough, so a no from the other side does not prevent both from running.
bool TouchDispatcher::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
  if (auto d = a.delegate(); d && d->shouldRecognizeSimultaneously(a, b)) return true;
  if (auto d = b.delegate(); d && d->shouldRecognizeSimultaneously(b, a)) return true;
  return false;
}

// Checks vetoes first, then required failures, then rivals already running. Take a single tap that
// requires a double tap to fail: while the double tap is possible the answer is hold, once it has
// ended it is fail, and after it has failed the rivals decide.
TouchDispatcher::Verdict TouchDispatcher::judge(GestureRecognizer& r, GestureRecognizerState) {
  if (auto d = r.delegate(); d && !d->gestureRecognizerShouldBegin(r)) return Verdict::fail;
  auto owner = r.view();
  if (owner && !owner->gestureRecognizerShouldBegin(r)) return Verdict::fail;
  // The view a touch landed in may keep a gesture of an ancestor from starting (controls do).
  for (const auto& [touch, delivery] : deliveries_) {
    auto v = delivery.view.lock();
    if (!v || v == owner) continue;
    const auto& offered = delivery.touch->gestureRecognizers();
    // Only views whose touch was offered to this recognizer have a say; a finger elsewhere does
    // not count.
    const bool offeredToR = std::any_of(offered.begin(), offered.end(),
                                        [&r](const auto& w) { return w.lock().get() == &r; });
    if (offeredToR && !v->gestureRecognizerShouldBegin(r)) return Verdict::fail;
  }
  bool wait = false;
  for (const auto& other : recognizers_) {
    if (other.get() == &r || !requiresFailureOf(r, *other)) continue;
    if (isRunning(other->state())) return Verdict::fail;
    // Noted rather than returned at once, since a later recognizer in the list may already be
    // running, and that means fail, not hold.
    if (other->state() == GestureRecognizerState::possible) wait = true;
  }
  if (wait) return Verdict::hold;
  for (const auto& other : recognizers_) {
    if (other.get() != &r && isRunning(other->state()) && !simultaneous(r, *other)) {
      return Verdict::fail;
    }
  }
  return Verdict::grant;
}

void TouchDispatcher::grant(GestureRecognizer& r, GestureRecognizerState state) {
  // The winner changes state before its rivals fail, and each of them fails through applyState()
  // without being judged.
  r.applyState(state);
  for (const auto& other : std::vector(recognizers_)) {
    if (other.get() == &r || other->state() != GestureRecognizerState::possible) continue;
    if (!simultaneous(r, *other)) {
      // A rival with a held request is still possible; its entry goes too, or settleHeld() would
      // judge it again after it failed.
      held_.erase(other.get());
      other->applyState(GestureRecognizerState::failed);
    }
  }
  if (r.cancelsTouchesInView()) cancelViewTouches();
}

void TouchDispatcher::cancelViewTouches() {
  for (auto& [touchPtr, delivery] : deliveries_) {
    if (delivery.cancelled) continue;
    // Marked before the view is told, so a nested call skips this delivery and the view hears of
    // the cancellation once.
    delivery.cancelled = true;
    if (auto v = delivery.view.lock()) v->touchesCancelled({delivery.touch}, event(now()));
  }
}

// Settles one request at a time and then starts over, because each outcome can change the verdict
// on the others. The loop ends when a full pass finds nothing but holds.
void TouchDispatcher::settleHeld() {
  bool changed = true;
  while (changed) {
    changed = false;
    for (const auto& r : std::vector(recognizers_)) {
      const auto it = held_.find(r.get());
      if (it == held_.end()) continue;
      const auto state = it->second;
      const Verdict verdict = judge(*r, state);
      if (verdict == Verdict::hold) continue;
      held_.erase(it);
      if (verdict == Verdict::grant) {
        grant(*r, state);
      } else {
        r->applyState(GestureRecognizerState::failed);
      }
      changed = true;
      break;
    }
  }
}

// The way in for a recognizer that wants to change state. Beginning or ending from possible needs
// a verdict; a failure is applied at once and may free others that waited for it.
void TouchDispatcher::request(GestureRecognizer& r, GestureRecognizerState state) {
  assertMainThread();
  const bool inPlay = std::any_of(recognizers_.begin(), recognizers_.end(),
                                  [&r](const auto& p) { return p.get() == &r; });
  if (!inPlay) {
    // Outside a sequence there are no rivals to weigh, so the state applies directly.
    r.applyState(state);
    return;
  }
  {
    DepthGuard guard(depth_);
    const auto current = r.state();
    if (state == GestureRecognizerState::failed) {
      held_.erase(&r);
      r.applyState(state);
      settleHeld();
    } else if (current == GestureRecognizerState::possible &&
               (state == GestureRecognizerState::began || state == GestureRecognizerState::ended)) {
      if (held_.count(&r) != 0) {
        held_[&r] = state;  // already waiting: keep the newest request
      } else {
        switch (judge(r, state)) {
          case Verdict::grant:
            grant(r, state);
            break;
          case Verdict::hold:
            held_[&r] = state;
            break;
          case Verdict::fail:
            r.applyState(GestureRecognizerState::failed);
            settleHeld();
            break;
        }
      }
    } else if (current != GestureRecognizerState::failed) {
      // Later steps of a recognizer that already got its grant need no new verdict. Requests from
      // a failed one are dropped.
      r.applyState(state);
      // A cancelled recognizer no longer counts as running, so held requests are judged again.
      if (state == GestureRecognizerState::cancelled) settleHeld();
    }
  }
  finishIfSettled();
}

void TouchDispatcher::finishIfSettled() {
  if (depth_ != 0 || !touches_.empty()) return;
  // With every finger up, a recognizer that is neither waiting for another tap nor waiting on
  // another recognizer cannot happen any more.
  bool failedAny = false;
  for (const auto& r : std::vector(recognizers_)) {
    if (r->state() == GestureRecognizerState::possible && !r->isWaitingForMoreTouches() &&
        held_.count(r.get()) == 0) {
      r->applyState(GestureRecognizerState::failed);
      failedAny = true;
    }
  }
  if (failedAny) {
    // Keeps depth_ above zero, so that a request made while settling cannot finish the sequence
    // from inside this call.
    DepthGuard guard(depth_);
    settleHeld();
  }
  // A single tap held for a double tap stops here. When the double tap's timer later fails it,
  // request() settles the tap and comes back to this check.
  if (!held_.empty()) return;
  for (const auto& r : recognizers_) {
    if (r->state() == GestureRecognizerState::possible && r->isWaitingForMoreTouches()) return;
    if (r->state() == GestureRecognizerState::began ||
        r->state() == GestureRecognizerState::changed) {
      return;  // a continuous gesture without touches ends when it says so
    }
  }
  // The list is moved out before the resets, so anything a reset starts finds an empty dispatcher,
  // and the local copy keeps the recognizers alive meanwhile. A moved-from vector has no promised
  // content, hence the clear().
  auto finished = std::move(recognizers_);
  recognizers_.clear();
  deliveries_.clear();
  for (const auto& r : finished) r->reset();
}

}  // namespace platform
