/*
 * Moves the bounds' origin in answer to pans and to calls from code, and reports the steps to the
 * delegate. A pan enters at handlePan, which clamps the finger's target and hands it to
 * setContentOffset, where the bounds change. When the finger lifts, restingOffset chooses the
 * stopping point and an Animator block moves the view there. Animation completions hold the view
 * weakly, and decelerationGeneration_ tells them whether a later drag has overtaken them.
 */
#include "platform/ui/scroll_view.hpp"

#include <algorithm>
#include <cmath>

#include "platform/ui/animation.hpp"

namespace platform {

namespace {

// A flick faster than this (points per second) turns to the next page in its direction.
constexpr double kPageFlickVelocity = 300;

// With pages of 320 and an offset of 400, a slow release gives round(1.25) = 1, so 320; a velocity
// of 500 takes ceil and gives 640, and -500 takes floor and gives 320. The final clamp handles a
// partial last page: with max at 500, 640 becomes 500.
double pageOffset(double offset, double velocity, double page, double min, double max) {
  if (page <= 0) return offset;  // no page size: stay
  double index = std::round(offset / page);
  if (velocity > kPageFlickVelocity) index = std::ceil(offset / page);
  if (velocity < -kPageFlickVelocity) index = std::floor(offset / page);
  return std::clamp(index * page, min, max);
}

}  // namespace

ScrollView::ScrollView() : ScrollView(Rect{}) {}

ScrollView::ScrollView(const Rect& frame) : View(frame) {
  setClipsToBounds(true);
}

const std::shared_ptr<PanGestureRecognizer>& ScrollView::panGestureRecognizer() {
  if (!pan_) {
    // The view owns the recognizer, so its handler holds the view weakly; a shared pointer here
    // would keep both alive in a cycle.
    std::weak_ptr<View> weak = weak_from_this();
    pan_ = std::make_shared<PanGestureRecognizer>([weak](GestureRecognizer& r) {
      if (auto self = weak.lock()) {
        static_cast<ScrollView*>(self.get())->handlePan(static_cast<PanGestureRecognizer&>(r));
      }
    });
    pan_->setEnabled(scrollEnabled_);
    // While no shared pointer owns the view, weak is expired: the recognizer is made but left
    // unattached until didMoveToSuperview.
    if (!weak.expired()) addGestureRecognizer(pan_);
  }
  return pan_;
}

void ScrollView::didMoveToSuperview() {
  // The recognizer needs the view to be shared-owned, which it is once it has a superview.
  if (!pan_ || pan_->view().get() != this) {
    panGestureRecognizer();
    // panGestureRecognizer() attaches only a recognizer it has just made, so one made before the
    // view was shared-owned is still to be added here.
    if (pan_->view().get() != this) addGestureRecognizer(pan_);
  }
}

void ScrollView::setScrollEnabled(bool enabled) {
  scrollEnabled_ = enabled;
  if (pan_) pan_->setEnabled(enabled);
}

Point ScrollView::clampedOffset(Point offset) const {
  const Rect b = bounds();
  const double minX = -contentInset_.left;
  const double minY = -contentInset_.top;
  // Holding the maximum at or above the minimum keeps the range valid for std::clamp when the
  // content is small. With insets of 20 above and 30 below and bounds 600 high, content of 1000
  // allows y from -20 to 430, and content of 300 allows only -20.
  const double maxX = std::max(minX, contentSize_.width + contentInset_.right - b.width());
  const double maxY = std::max(minY, contentSize_.height + contentInset_.bottom - b.height());
  return Point{std::clamp(offset.x, minX, maxX), std::clamp(offset.y, minY, maxY)};
}

void ScrollView::setContentOffset(Point offset) {
  Rect b = bounds();
  if (b.origin == offset) return;
  b.origin = offset;
  setBounds(b);
  setNeedsLayout();  // scrolling lays the content out again, as on the phone platform
  if (auto d = delegate()) d->scrollViewDidScroll(*this);
}

void ScrollView::setContentOffset(Point offset, bool animated) {
  if (!animated) return setContentOffset(offset);
  std::weak_ptr<View> weak = weak_from_this();
  Animator::main().animate(
      decelerationDuration, 0, AnimationOptions::none, [&] { setContentOffset(offset); },
      [weak](bool) {
        auto self = weak.lock();
        if (!self) return;
        auto* scroll = static_cast<ScrollView*>(self.get());
        if (auto d = scroll->delegate()) d->scrollViewDidEndScrollingAnimation(*scroll);
      });
}

Point ScrollView::restingOffset(Point offset, Point velocity) const {
  const Point clamped = clampedOffset(offset);
  if (!paging_) return clamped;
  const Rect b = bounds();
  // Clamping far-out points yields the two ends of the range, so pages obey the same limits as
  // drags.
  const Point low = clampedOffset(Point{-1e18, -1e18});
  const Point high = clampedOffset(Point{1e18, 1e18});
  return Point{pageOffset(clamped.x, velocity.x, b.width(), low.x, high.x),
               pageOffset(clamped.y, velocity.y, b.height(), low.y, high.y)};
}

void ScrollView::handlePan(PanGestureRecognizer& pan) {
  // A delegate call below may release the last other reference to the view; this one keeps it
  // alive until the handler returns.
  auto keep = shared_from_this();
  switch (pan.state()) {
    case GestureRecognizerState::began:
      dragging_ = true;
      decelerating_ = false;
      // Voids the completion of a deceleration still under way, so it cannot report its end during
      // this drag.
      ++decelerationGeneration_;
      dragStartOffset_ = contentOffset();
      if (auto d = delegate()) d->scrollViewWillBeginDragging(*this);
      [[fallthrough]];
    case GestureRecognizerState::changed: {
      const Point t = pan.translation(this);
      // The content follows the finger: the offset moves against the translation.
      Point target{dragStartOffset_.x - t.x, dragStartOffset_.y - t.y};
      const Rect b = bounds();
      if (contentSize_.width <= b.width() && !alwaysBounceHorizontal_) target.x = contentOffset().x;
      if (contentSize_.height <= b.height() && !alwaysBounceVertical_) target.y = contentOffset().y;
      setContentOffset(clampedOffset(target));
      break;
    }
    case GestureRecognizerState::ended:
    case GestureRecognizerState::cancelled: {
      dragging_ = false;
      // Velocity of the finger; the content moves the other way.
      const Point v = pan.velocity(this);
      const Point contentVelocity{-v.x, -v.y};
      Point target = restingOffset(contentOffset(), contentVelocity);
      if (auto d = delegate()) d->scrollViewWillEndDragging(*this, contentVelocity, target);
      // The delegate may have written any point into target, so it is clamped again before it is
      // compared and used.
      target = clampedOffset(target);
      const bool decelerate = target != contentOffset();
      if (auto d = delegate()) d->scrollViewDidEndDragging(*this, decelerate);
      if (!decelerate) break;
      decelerating_ = true;
      if (auto d = delegate()) d->scrollViewWillBeginDecelerating(*this);
      const auto generation = ++decelerationGeneration_;
      std::weak_ptr<View> weak = weak_from_this();
      Animator::main().animate(
          decelerationDuration, 0, AnimationOptions::curveEaseOut,
          [&] { setContentOffset(target); },
          [weak, generation](bool) {
            auto self = weak.lock();
            if (!self) return;
            auto* scroll = static_cast<ScrollView*>(self.get());
            // A newer drag or deceleration has raised the counter, so decelerating_ no longer
            // belongs to this completion.
            if (scroll->decelerationGeneration_ != generation) return;
            scroll->decelerating_ = false;
            if (auto d = scroll->delegate()) d->scrollViewDidEndDecelerating(*scroll);
          });
      break;
    }
    default:
      break;
  }
}

}  // namespace platform
