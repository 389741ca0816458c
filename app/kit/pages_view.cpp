/*
 * Keeps a scroll view and a page control on the same page: layout moves the scroll view to the
 * control's page, and the end of a deceleration writes the page back.
 */
#include "app/kit/pages_view.hpp"

#include <cmath>

#include "platform/ui/nib.hpp"

namespace korvane {

void PagesView::awakeFromNib() {
  View::awakeFromNib();
  auto self = std::static_pointer_cast<PagesView>(shared_from_this());
  platform::requireOutlet(scrollView_, "scrollView")
      ->setDelegate(std::weak_ptr<platform::ScrollViewDelegate>(self));
}

void PagesView::layoutSubviews() {
  View::layoutSubviews();
  auto scroll = scrollView();
  auto pages = pageControl();
  if (!scroll || !pages) return;
  const platform::Point offset = scroll->contentOffset();
  // Only x is changed: at width 320, page 2 gives x = 640.
  scroll->setContentOffset({bounds().width() * pages->currentPage(), offset.y});
}

void PagesView::scrollViewDidEndDecelerating(platform::ScrollView& scrollView) {
  auto pages = pageControl();
  const double width = scrollView.bounds().width();
  if (!pages || width <= 0) return;
  // At width 320 an offset of 500 is 1.56 pages, which rounds to page 2.
  pages->setCurrentPage(static_cast<int>(std::round(scrollView.contentOffset().x / width)));
}

}  // namespace korvane
