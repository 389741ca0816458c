/*
 * Holds the page count and current page and draws them as a centred row of dots. Setting either
 * one clamps the current page and asks for a redraw. A tap goes through setCurrentPage and then
 * sends the action, so pages set from code send none.
 */
#include "platform/ui/page_control.hpp"

#include <algorithm>

#include "platform/graphics/graphics_context.hpp"
#include "platform/graphics/path.hpp"

namespace platform {

namespace {
constexpr double kDot = 7;                 // points
constexpr double kSpacing = 9;             // points between dots
constexpr double kPageControlHeight = 26;  // points
}  // namespace

void PageControl::setNumberOfPages(int pages) {
  pages_ = std::max(0, pages);
  // The inner max keeps the upper bound at 0 when there are no pages, since std::clamp needs its
  // bounds in order.
  current_ = std::clamp(current_, 0, std::max(0, pages_ - 1));
  updateVisibility();
  invalidateIntrinsicContentSize();
  setNeedsDisplay();
}

void PageControl::setCurrentPage(int page) {
  current_ = std::clamp(page, 0, std::max(0, pages_ - 1));
  setNeedsDisplay();
}

void PageControl::setHidesForSinglePage(bool hides) {
  hidesForSinglePage_ = hides;
  updateVisibility();
}

void PageControl::updateVisibility() {
  if (hidesForSinglePage_) setHidden(pages_ <= 1);
}

// One spacing is added at each end: 3 pages take 3 * 7 + 2 * 9 + 2 * 9 = 57 points.
Size PageControl::sizeForNumberOfPages(int pages) {
  if (pages <= 0) return Size{0, kPageControlHeight};
  return Size{pages * kDot + (pages - 1) * kSpacing + 2 * kSpacing, kPageControlHeight};
}

void PageControl::endTracking(const Touch& touch) {
  const Point p = touch.location(this);
  if (!bounds().contains(p) || pages_ <= 1) return;
  const int next = std::clamp(current_ + (p.x >= bounds().midX() ? 1 : -1), 0, pages_ - 1);
  // A tap past the first or last page clamps back to the current one and sends nothing.
  if (next == current_) return;
  setCurrentPage(next);
  sendActions(ControlEvent::valueChanged);
}

void PageControl::draw(GraphicsContext& context, const Rect& rect) {
  if (pages_ <= 0) return;
  const double width = pages_ * kDot + (pages_ - 1) * kSpacing;
  double x = rect.midX() - width / 2;
  const double y = rect.midY() - kDot / 2;
  const Color dot = dotTint_.value_or(Color::white().withAlpha(0.3));
  const Color current = currentTint_.value_or(Color::white());
  for (int i = 0; i < pages_; ++i) {
    context.fill(Path::ellipse(Rect::make(x, y, kDot, kDot)), i == current_ ? current : dot);
    x += kDot + kSpacing;
  }
}

}  // namespace platform
