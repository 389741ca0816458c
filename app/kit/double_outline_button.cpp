/*
 * Builds a button with two decorative views under its content and keeps their frames, colours and
 * corners in step with it. create() must finish construction before setUp() inserts the views;
 * from then on layoutSubviews() resets both frames from the button's bounds. The outer radius is
 * fixed, while setCornerRadius() changes the inner one.
 */
#include "app/kit/double_outline_button.hpp"

namespace korvane {

namespace {

constexpr double kOuterRadius = 9;  // points, the button's and the back view's corners

}  // namespace

std::shared_ptr<DoubleOutlineButton> DoubleOutlineButton::create(const platform::Rect& frame) {
  auto button = std::make_shared<DoubleOutlineButton>(Passkey{}, frame);
  button->setUp();
  return button;
}

DoubleOutlineButton::DoubleOutlineButton(Passkey, const platform::Rect& frame)
    : HighlightableButton(frame) {}

const std::shared_ptr<platform::View>& DoubleOutlineButton::backView() {
  // Made on first use, so the colour setter works whether or not setUp() has run.
  if (!backView_) backView_ = std::make_shared<platform::View>();
  return backView_;
}

const std::shared_ptr<platform::View>& DoubleOutlineButton::topView() {
  if (!topView_) topView_ = std::make_shared<platform::View>();
  return topView_;
}

// Trailing and bottom take the negative inset because those edges move inwards: in a 100 by 40
// button an inset of 4 gives the frame (4, 4, 92, 32).
void DoubleOutlineButton::pin(const std::shared_ptr<platform::View>& view, double inset) {
  view->setTranslatesAutoresizingMaskIntoConstraints(false);
  platform::LayoutConstraint::activate({
      view->leadingAnchor().constraint(leadingAnchor(), inset),
      view->trailingAnchor().constraint(trailingAnchor(), -inset),
      view->topAnchor().constraint(topAnchor(), inset),
      view->bottomAnchor().constraint(bottomAnchor(), -inset),
  });
  view->setFrame(bounds().insetBy(inset, inset));
}

void DoubleOutlineButton::setUp() {
  layer()->setCornerRadius(kOuterRadius);
  layer()->setBorderColor(platform::Color::white().withAlpha(0.06));
  layer()->setBorderWidth(1);
  layer()->setMasksToBounds(true);
  setHighlightableAreaInset({3, 3, 3, 3});
  setNeedsLayout();

  const auto& top = topView();
  top->setBackgroundColor(topColor_);
  // Touches pass through to the button instead of stopping at the decoration.
  top->setUserInteractionEnabled(false);
  top->setExclusiveTouch(false);
  top->layer()->setCornerRadius(cornerRadius());
  top->layer()->setBorderWidth(1);
  top->layer()->setBorderColor(platform::Color::white().withAlpha(0.14));
  insertSubview(top, 0);
  pin(top, topInset);

  const auto& back = backView();
  back->setBackgroundColor(backColor_);
  back->setUserInteractionEnabled(false);
  back->setExclusiveTouch(false);
  back->layer()->setCornerRadius(kOuterRadius);
  // Also at index 0, so it goes beneath the top view inserted just before; swapping the two
  // inserts would lay this view over the top one.
  insertSubview(back, 0);
  pin(back, backInset);
}

void DoubleOutlineButton::setBackColor(platform::Color color) {
  backColor_ = color;
  backView()->setBackgroundColor(color);
}

void DoubleOutlineButton::setTopColor(platform::Color color) {
  topColor_ = color;
  topView()->setBackgroundColor(color);
}

void DoubleOutlineButton::setCornerRadius(double radius) {
  storeCornerRadius(radius);
  // The highlight shares the inner view's radius, so both change together.
  highlightedLayer()->setCornerRadius(radius);
  topView()->layer()->setCornerRadius(radius);
}

void DoubleOutlineButton::layoutSubviews() {
  HighlightableButton::layoutSubviews();
  // The pinning constraints are data; the button applies them itself.
  backView()->setFrame(bounds().insetBy(backInset, backInset));
  topView()->setFrame(bounds().insetBy(topInset, topInset));
}

}  // namespace korvane
