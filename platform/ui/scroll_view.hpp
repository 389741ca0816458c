#pragma once

// ScrollView: shows a part of a larger content area; the part is the bounds' origin
// (contentOffset).
//
// Dragging runs through its own pan recognizer: began -> willBeginDragging; each change moves
// the offset (kept within the content, insets included) and reports didScroll; the end picks
// the resting offset (the nearest page when paging, the current offset otherwise), asks
// willEndDragging (which may change it), reports didEndDragging, and, when the offset still
// has to move, jumps there, reports didScroll and willBeginDecelerating, and reports
// didEndDecelerating when the recorded deceleration animation ends on the run loop's clock.
// A page is never computed from a zero width or height: the offset then stays as it is.

#include <memory>

#include "platform/ui/pan_gesture_recognizer.hpp"
#include "platform/ui/view.hpp"

namespace platform {

class ScrollView;

class ScrollViewDelegate {
 public:
  virtual ~ScrollViewDelegate() = default;
  virtual void scrollViewDidScroll(ScrollView&) {}
  virtual void scrollViewWillBeginDragging(ScrollView&) {}
  /// `targetContentOffset` may be changed to choose where the view comes to rest.
  virtual void scrollViewWillEndDragging(ScrollView&, Point velocity, Point& targetContentOffset) {}
  virtual void scrollViewDidEndDragging(ScrollView&, bool willDecelerate) {}
  virtual void scrollViewWillBeginDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndDecelerating(ScrollView&) {}
  virtual void scrollViewDidEndScrollingAnimation(ScrollView&) {}
};

class ScrollView : public View {
 public:
  static constexpr double decelerationDuration = 0.3;  // seconds, as recorded

  ScrollView();
  explicit ScrollView(const Rect& frame);

  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point offset);
  void setContentOffset(Point offset, bool animated);
  Size contentSize() const { return contentSize_; }
  void setContentSize(Size size) { contentSize_ = size; }
  const EdgeInsets& contentInset() const { return contentInset_; }
  void setContentInset(const EdgeInsets& insets) { contentInset_ = insets; }
  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool paging) { paging_ = paging; }
  bool isScrollEnabled() const { return scrollEnabled_; }
  void setScrollEnabled(bool enabled);
  bool bounces() const { return bounces_; }
  void setBounces(bool bounces) { bounces_ = bounces; }
  bool alwaysBounceVertical() const { return alwaysBounceVertical_; }
  void setAlwaysBounceVertical(bool on) { alwaysBounceVertical_ = on; }
  bool alwaysBounceHorizontal() const { return alwaysBounceHorizontal_; }
  void setAlwaysBounceHorizontal(bool on) { alwaysBounceHorizontal_ = on; }
  bool showsHorizontalScrollIndicator() const { return showsHorizontal_; }
  void setShowsHorizontalScrollIndicator(bool shows) { showsHorizontal_ = shows; }
  bool showsVerticalScrollIndicator() const { return showsVertical_; }
  void setShowsVerticalScrollIndicator(bool shows) { showsVertical_ = shows; }

  std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<ScrollViewDelegate> delegate) { delegate_ = std::move(delegate); }

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }
  /// The recognizer that drags the content (made on first use).
  const std::shared_ptr<PanGestureRecognizer>& panGestureRecognizer();

  /// The offsets the content may rest at: from -insets to content size - bounds + insets.
  Point clampedOffset(Point offset) const;

  void didMoveToSuperview() override;

 private:
  void handlePan(PanGestureRecognizer& pan);
  Point restingOffset(Point offset, Point velocity) const;

  Size contentSize_;
  EdgeInsets contentInset_;
  bool paging_ = false;
  bool scrollEnabled_ = true;
  bool bounces_ = true;
  bool alwaysBounceVertical_ = false;
  bool alwaysBounceHorizontal_ = false;
  bool showsHorizontal_ = true;
  bool showsVertical_ = true;
  std::weak_ptr<ScrollViewDelegate> delegate_;
  std::shared_ptr<PanGestureRecognizer> pan_;
  Point dragStartOffset_;
  bool dragging_ = false;
  bool decelerating_ = false;
  std::uint64_t decelerationGeneration_ = 0;  // bumps to void an older deceleration end
};

}  // namespace platform
