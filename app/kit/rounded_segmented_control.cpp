#include "app/kit/rounded_segmented_control.hpp"

#include <algorithm>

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

platform::Rect RoundedUISegmentedControl::pillBounds(const platform::Rect& placed) {
  double title = 0;
  const auto& labels = segmentLabels();
  const int selected = selectedSegmentIndex();
  if (selected >= 0 && static_cast<std::size_t>(selected) < labels.size()) {
    title = labels[static_cast<std::size_t>(selected)]->intrinsicContentSize().width;
  }
  // Inset by indicatorInset, except where the title and its margins need the room (as far as
  // the platform's placement goes).
  const double sideways =
      std::clamp((placed.width() - title) / 2 - kPillTitleMargin, 0.0, indicatorInset);
  return placed.insetBy(sideways, indicatorInset);
}

void RoundedUISegmentedControl::styleSelectionIndicator(platform::ImageView& indicator) {
  indicator.setBounds(pillBounds(indicator.bounds()));
  const auto pill = image(ImageKeys::segmentedControlItemBackground);
  indicator.setImage(pill);
  indicator.setHighlightedImage(pill);
  // Filling the pill keeps the picture's ends under the rounded corners at any aspect, so the
  // background never shows beside them.
  indicator.setContentMode(platform::ContentMode::scaleAspectFill);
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
