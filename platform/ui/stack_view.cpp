/*
 * Lines up views in a row or a column. The arranged list is kept beside the ordinary subviews and
 * alone decides order and membership; hidden views stay in it but take neither room nor a gap. The
 * layout pass measures the visible views, lets the distribution settle sizes and gap along the
 * axis, then places them one after another. Changes to the list ask for a new layout.
 */
#include "platform/ui/stack_view.hpp"

#include <algorithm>

namespace platform {

StackView::StackView() : StackView(Rect{}) {}

StackView::StackView(const Rect& frame) : View(frame) {}

void StackView::addArrangedSubview(const std::shared_ptr<View>& view) {
  insertArrangedSubview(view, arranged_.size());
}

// A view already arranged is moved, not doubled. It is taken out first, so the index counts in the
// list without it: putting A at 2 in A, B, C gives B, C, A. An index past the end appends, and
// null is ignored.
void StackView::insertArrangedSubview(const std::shared_ptr<View>& view, std::size_t index) {
  if (!view) return;
  arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
  index = std::min(index, arranged_.size());
  arranged_.insert(arranged_.begin() + static_cast<std::ptrdiff_t>(index), view);
  if (view->superview().get() != this) addSubview(view);
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

// The view stays a subview and keeps its last frame; a caller who wants it off the screen must
// also remove or hide it.
void StackView::removeArrangedSubview(const std::shared_ptr<View>& view) {
  arranged_.erase(std::remove(arranged_.begin(), arranged_.end(), view), arranged_.end());
  invalidateIntrinsicContentSize();
  setNeedsLayout();
}

// Drops a departing subview from the list too, so that layout no longer places it.
void StackView::willRemoveSubview(View* subview) {
  arranged_.erase(std::remove_if(arranged_.begin(), arranged_.end(),
                                 [subview](const auto& v) { return v.get() == subview; }),
                  arranged_.end());
  setNeedsLayout();
}

std::vector<std::shared_ptr<View>> StackView::visibleArranged() const {
  std::vector<std::shared_ptr<View>> out;
  for (const auto& v : arranged_) {
    if (!v->isHidden()) out.push_back(v);
  }
  return out;
}

// Each dimension falls back on its own to the view's current size when it has no intrinsic one.
Size StackView::naturalSize(const View& view) {
  Size s = view.intrinsicContentSize();
  const Size current = view.bounds().size;
  if (s.width == noIntrinsicMetric) s.width = current.width;
  if (s.height == noIntrinsicMetric) s.height = current.height;
  return s;
}

Size StackView::intrinsicContentSize() const {
  const auto views = visibleArranged();
  if (views.empty()) return Size{0, 0};
  // The count is unsigned, so the empty case has to return before this subtraction.
  double along = spacing_ * static_cast<double>(views.size() - 1);
  double across = 0;
  for (const auto& v : views) {
    const Size s = naturalSize(*v);
    along += axis_ == LayoutAxis::horizontal ? s.width : s.height;
    across = std::max(across, axis_ == LayoutAxis::horizontal ? s.height : s.width);
  }
  return axis_ == LayoutAxis::horizontal ? Size{along, across} : Size{across, along};
}

void StackView::layoutSubviews() {
  const auto views = visibleArranged();
  if (views.empty()) return;
  const bool row = axis_ == LayoutAxis::horizontal;
  const Rect b = bounds();
  const double length = row ? b.width() : b.height();
  const double thickness = row ? b.height() : b.width();
  const std::size_t n = views.size();
  std::vector<double> sizes(n);
  std::vector<double> across(n);
  double natural = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const Size s = naturalSize(*views[i]);
    sizes[i] = std::max(0.0, row ? s.width : s.height);
    across[i] = row ? s.height : s.width;
    natural += sizes[i];
  }
  double gap = spacing_;
  const double gaps = spacing_ * static_cast<double>(n - 1);
  switch (distribution_) {
    case Distribution::fillEqually:
      std::fill(sizes.begin(), sizes.end(),
                std::max(0.0, (length - gaps) / static_cast<double>(n)));
      break;
    case Distribution::fillProportionally:
      // Shares the room by natural size: 20 and 30 in a length of 50 more than that, 100 without
      // gaps, become 40 and 60. When every size is zero there is no ratio, and the case falls
      // through to fill.
      if (natural > 0) {
        for (auto& s : sizes) s = std::max(0.0, (length - gaps) * s / natural);
        break;
      }
      [[fallthrough]];
    case Distribution::fill: {
      // The view that absorbs the difference is the last one without an intrinsic size along the
      // axis, or simply the last view when all have one.
      std::size_t flexible = n - 1;
      for (std::size_t i = n; i-- > 0;) {
        const Size intrinsic = views[i]->intrinsicContentSize();
        if ((row ? intrinsic.width : intrinsic.height) == noIntrinsicMetric) {
          flexible = i;
          break;
        }
      }
      // Takes up slack or shortage. With length 100, two gaps of 10 and sizes 20, 30 and 15, the
      // last becomes 15 + 100 - 20 - 65 = 30. It stops at zero, so a greater shortage runs past
      // the end.
      sizes[flexible] = std::max(0.0, sizes[flexible] + length - gaps - natural);
      break;
    }
    case Distribution::equalSpacing:
    case Distribution::equalCentering:
      // Three views of 20 in a length of 100 get gaps of 20; spacing_ is the least gap, even if
      // the views then overflow. A single view stays at the start.
      if (n > 1) gap = std::max(spacing_, (length - natural) / static_cast<double>(n - 1));
      break;
  }
  double position = row ? b.minX() : b.minY();
  const double crossStart = row ? b.minY() : b.minX();
  for (std::size_t i = 0; i < n; ++i) {
    // Unless filling, a view keeps its natural size across the axis, capped at the stack's
    // thickness.
    double size = alignment_ == Alignment::fill ? thickness : std::min(across[i], thickness);
    double offset = crossStart;
    if (alignment_ == Alignment::center) offset += (thickness - size) / 2;
    if (alignment_ == Alignment::trailing) offset += thickness - size;
    const Rect frame = row ? Rect::make(position, offset, sizes[i], size)
                           : Rect::make(offset, position, size, sizes[i]);
    views[i]->setFrame(frame);
    position += sizes[i] + gap;
  }
}

void StackView::subviewIntrinsicContentSizeDidChange(View& subview) {
  const bool arranged = std::any_of(arranged_.begin(), arranged_.end(),
                                    [&](const auto& view) { return view.get() == &subview; });
  if (arranged) invalidateIntrinsicContentSize();
}

}  // namespace platform
