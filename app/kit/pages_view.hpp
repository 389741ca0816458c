#pragma once

// PagesView: a paging scroll view tied to a page control. Its outlets are held weakly (the nib's
// tree owns the views).
//
// Invariants:
//   1. After every layout the scroll view shows the page control's current page (x offset =
//      the view's width times the page), so the page stays put across a size change.
//   2. When scrolling comes to rest the page control takes the nearest page (halves away from
//      zero). A scroll view without width leaves the page as it is: no page follows from a
//      division by zero.

#include <memory>

#include "platform/ui/page_control.hpp"
#include "platform/ui/scroll_view.hpp"
#include "platform/ui/stack_view.hpp"

namespace korvane {

class PagesView : public platform::View, public platform::ScrollViewDelegate {
 public:
  static constexpr std::string_view typeName = "PagesView";

  using platform::View::View;

  std::shared_ptr<platform::PageControl> pageControl() const { return pageControl_.lock(); }
  void setPageControl(const std::shared_ptr<platform::PageControl>& c) { pageControl_ = c; }
  std::shared_ptr<platform::ScrollView> scrollView() const { return scrollView_.lock(); }
  void setScrollView(const std::shared_ptr<platform::ScrollView>& s) { scrollView_ = s; }
  std::shared_ptr<platform::StackView> stackView() const { return stackView_.lock(); }
  void setStackView(const std::shared_ptr<platform::StackView>& s) { stackView_ = s; }

  /// Becomes the scroll view's delegate.
  void awakeFromNib() override;
  void layoutSubviews() override;
  void scrollViewDidEndDecelerating(platform::ScrollView& scrollView) override;

 private:
  std::weak_ptr<platform::PageControl> pageControl_;
  std::weak_ptr<platform::ScrollView> scrollView_;
  std::weak_ptr<platform::StackView> stackView_;
};

}  // namespace korvane
