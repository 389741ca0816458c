/*
 * Maps an option to a named colour and paints the view's layer with it. Applying an option,
 * loading from a nib and an appearance change all end in the same repaint from the stored option,
 * whereas the plain setter only stores it.
 */
#include "app/kit/status_bar_placeholder_view.hpp"

#include "app/kit/named_colors.hpp"

namespace korvane {

const platform::DynamicColor& statusBarPlaceholderColor(StatusBarPlaceholderOption option) {
  return color(option == StatusBarPlaceholderOption::standard
                   ? NamedColor::standardMapStatusBarPlaceholder
                   : NamedColor::otherMapStatusBarBackground);
}

void StatusBarPlaceholderView::apply(StatusBarPlaceholderOption option) {
  option_ = option;
  applyCurrentOption();
}

void StatusBarPlaceholderView::applyCurrentOption() {
  // The layer gets a colour already resolved for the current traits, hence the repaint when they
  // change.
  layer()->setBackgroundColor(traitCollection().resolve(statusBarPlaceholderColor(option_)));
}

void StatusBarPlaceholderView::awakeFromNib() {
  View::awakeFromNib();
  applyCurrentOption();
}

void StatusBarPlaceholderView::traitCollectionDidChange(const platform::TraitCollection& previous) {
  View::traitCollectionDidChange(previous);
  // Trait changes that leave the colour appearance alone need no repaint.
  if (traitCollection().hasDifferentColorAppearance(previous)) applyCurrentOption();
}

}  // namespace korvane
