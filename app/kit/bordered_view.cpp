/*
 * Draws the outline with a separate subview instead of the view's own layer. create() builds the
 * view and then runs setUp(), which installs the border view and pushes the stored radius and
 * colour to it; the setters store a value and push again through updateBorder(). layoutSubviews()
 * keeps the border view's frame in step with the bounds.
 */
#include "app/kit/bordered_view.hpp"

#include "platform/ui/layout_constraint.hpp"

namespace korvane {

std::shared_ptr<BorderedView> BorderedView::create(const platform::Rect& frame) {
  auto view = std::make_shared<BorderedView>(frame);
  view->setUp();
  return view;
}

void BorderedView::setUp() {
  layer()->setBorderWidth(0);
  installBorderView();
  updateBorder();
}

const std::shared_ptr<platform::View>& BorderedView::borderView() {
  if (!borderView_) borderView_ = std::make_shared<platform::View>();
  return borderView_;
}

void BorderedView::installBorderView() {
  const auto& border = borderView();
  border->setBackgroundColor(platform::Color::clear());
  border->layer()->setBorderWidth(1);
  addSubview(border);
  sendSubviewToBack(border);
  border->setTranslatesAutoresizingMaskIntoConstraints(false);
  platform::LayoutConstraint::activate({
      border->leadingAnchor().constraint(leadingAnchor(), -borderOutset),
      border->topAnchor().constraint(topAnchor(), -borderOutset),
      border->trailingAnchor().constraint(trailingAnchor(), borderOutset),
      border->bottomAnchor().constraint(bottomAnchor(), borderOutset),
  });
  // A negative inset grows the frame: bounds of 100 by 40 give a border view of 101 by 41 at
  // (-0.5, -0.5).
  border->setFrame(bounds().insetBy(-borderOutset, -borderOutset));
}

void BorderedView::updateBorder() {
  // The own layer gets the radius too, so that its background follows the same corners as the
  // border.
  layer()->setCornerRadius(cornerRadius_);
  borderView()->layer()->setCornerRadius(cornerRadius_);
  borderView()->layer()->setBorderColor(borderColor_);
}

void BorderedView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  updateBorder();
}

void BorderedView::setBorderColor(platform::Color color) {
  borderColor_ = color;
  updateBorder();
}

void BorderedView::layoutSubviews() {
  View::layoutSubviews();
  // The pinning constraints are data; the view applies them itself.
  if (borderView_) borderView_->setFrame(bounds().insetBy(-borderOutset, -borderOutset));
}

}  // namespace korvane
