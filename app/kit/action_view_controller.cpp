/*
 * Gives sheets their tablet size and a border that shows only along the top. Adding the border
 * stores the layer and its view, and each later layout pass frames the layer from that view's
 * current bounds.
 */
#include "app/kit/action_view_controller.hpp"

namespace korvane {

void ActionViewController::addTopBorder(const std::shared_ptr<platform::View>& view,
                                        double cornerRadius) {
  auto border = platform::Layer::create();
  border->setBorderColor(platform::Color::white().withAlpha(0.1));
  border->setBorderWidth(1);
  border->setCornerRadius(cornerRadius);
  border->setMaskedCorners(platform::CornerMask::topLeft | platform::CornerMask::topRight);
  view->layer()->addSublayer(border);
  view->setClipsToBounds(true);
  topBorderLayer_ = border;
  viewWithTopBorder_ = view;
  // Comes after viewWithTopBorder_ is set, because topBorderFrame() gives a zero rect without it.
  border->setFrame(topBorderFrame());
}

platform::Rect ActionViewController::topBorderFrame() const {
  if (!viewWithTopBorder_) return platform::Rect::zero();
  const platform::Rect b = viewWithTopBorder_->bounds();
  // A 300 by 200 view gets a frame from x -1 to 301 and y 0 to 202, and clipping hides what sticks
  // out.
  return platform::Rect::make(-1, 0, b.width() + 2, b.height() + 2);
}

platform::Size ActionViewController::preferredContentSize() const {
  const ScreenEnvironment& shownIn = environment();
  if (shownIn.isTablet() && shoudUpdatePreferredContentSize_) {
    return platform::isLandscape(shownIn.resolvedOrientation()) ? tabletSheetLandscapeSize
                                                                : tabletSheetPortraitSize;
  }
  return ViewController::preferredContentSize();
}

void ActionViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  layoutSheet();
  if (topBorderLayer_) topBorderLayer_->setFrame(topBorderFrame());  // invariant 2
}

}  // namespace korvane
