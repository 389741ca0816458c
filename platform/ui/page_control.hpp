#pragma once

#include "platform/ui/control.hpp"

namespace platform {

/// A row of dots, one per page. currentPage stays within 0 ... numberOfPages - 1; a tap on
/// the right half moves one page on, on the left half one back, and sends value changed.
class PageControl : public Control {
 public:
  using Control::Control;

  int numberOfPages() const { return pages_; }
  void setNumberOfPages(int pages);
  int currentPage() const { return current_; }
  void setCurrentPage(int page);
  bool hidesForSinglePage() const { return hidesForSinglePage_; }
  void setHidesForSinglePage(bool hides);
  std::optional<Color> pageIndicatorTintColor() const { return dotTint_; }
  void setPageIndicatorTintColor(std::optional<Color> c) {
    dotTint_ = c;
    setNeedsDisplay();
  }
  std::optional<Color> currentPageIndicatorTintColor() const { return currentTint_; }
  void setCurrentPageIndicatorTintColor(std::optional<Color> c) {
    currentTint_ = c;
    setNeedsDisplay();
  }

  /// The size the dots of `pages` pages need.
  static Size sizeForNumberOfPages(int pages);
  Size intrinsicContentSize() const override { return sizeForNumberOfPages(pages_); }
  void endTracking(const Touch& touch) override;
  void draw(GraphicsContext& context, const Rect& rect) override;

 private:
  void updateVisibility();

  int pages_ = 0;
  int current_ = 0;
  bool hidesForSinglePage_ = false;
  std::optional<Color> dotTint_;
  std::optional<Color> currentTint_;
};

}  // namespace platform
