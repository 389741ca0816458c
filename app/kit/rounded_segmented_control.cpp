#include "app/kit/rounded_segmented_control.hpp"

#include "app/kit/device_family.hpp"
#include "app/kit/kit_assets.hpp"

namespace korvane {

void RoundedUISegmentedControl::awakeFromNib() {
  SegmentedControl::awakeFromNib();
  layer()->setMaskedCorners(platform::CornerMask::all);
  setTintColor(platform::Color::clear());
  // A slate capsule carries the white titles on light and dark cells alike.
  setBackgroundColor(platform::Color::rgb(99, 99, 102));
  setClipsToBounds(true);
  layer()->removeAllAnimations();
  platform::TextAttributes attributes;
  attributes.font = appFont("SFProDisplay-Regular", 14);
  attributes.foregroundColor = platform::Paint{platform::Color::white()};
  setTitleTextAttributes(attributes, platform::ControlState::normal);
  setTitleTextAttributes(attributes, platform::ControlState::selected);
}

void RoundedUISegmentedControl::layoutSubviews() {
  SegmentedControl::layoutSubviews();
  layer()->setCornerRadius(bounds().height() / 2);
  layer()->setBorderWidth(controlBorderWidth_);
  layer()->setBorderColor(controlBorderColor_);
  // Ours exposes the indicator directly; it is styled while it is one of the subviews.
  const auto& indicator = selectionIndicatorView();
  if (indicator && indicator->superview().get() == this) styleSelectionIndicator(*indicator);
}

void RoundedUISegmentedControl::styleSelectionIndicator(platform::ImageView& indicator) {
  indicator.setBounds(indicator.bounds().insetBy(indicatorInset, indicatorInset));
  const auto pill = image(ImageKeys::segmentedControlItemBackground);
  indicator.setImage(pill);
  indicator.setHighlightedImage(pill);
  indicator.setBackgroundColor(itemsBackgroundColor_);
  indicator.setClipsToBounds(true);
  indicator.layer()->setMasksToBounds(true);
  indicator.layer()->setCornerRadius(indicator.bounds().height() / 2);
  indicator.layer()->setBorderColor(itemsBorderColor_);
  indicator.layer()->setBorderWidth(itemsBorderWidth_);
  indicator.layer()->setMaskedCorners(platform::CornerMask::all);
  indicator.layoutIfNeeded();
  indicator.setAnimationDuration(0);
  indicator.layer()->removeAllAnimations();
}

}  // namespace korvane
