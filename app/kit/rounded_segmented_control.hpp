#pragma once

// RoundedUISegmentedControl: a capsule-shaped segmented control whose selection indicator is a
// rounded pill inset by up to 6 points, drawn with the "segmentedControlItemBG" asset; the pill
// stays around its title with a margin.
//
// Invariants:
//   1. After every layout the control's corners are half its height and its border follows
//      controlBorderWidth and controlBorderColor; so a border property changes at the next
//      layout.
//   2. The indicator is styled after the platform's own layout placed it, so the inset applies
//      once per layout, never cumulatively.
//   3. The pill is never narrower than the selected title plus kPillTitleMargin on each side,
//      as far as the platform's placement allows.

#include <string>
#include <vector>

#include "platform/ui/segmented_control.hpp"

namespace korvane {

class RoundedUISegmentedControl : public platform::SegmentedControl {
 public:
  static constexpr std::string_view typeName = "RoundedUISegmentedControl";
  static constexpr double indicatorInset = 6;    // points
  static constexpr double kPillTitleMargin = 8;  // points beside the selected title

  using platform::SegmentedControl::SegmentedControl;

  double controlBorderWidth() const { return controlBorderWidth_; }
  void setControlBorderWidth(double width) { controlBorderWidth_ = width; }
  const platform::Color& controlBorderColor() const { return controlBorderColor_; }
  void setControlBorderColor(platform::Color color) { controlBorderColor_ = color; }
  double itemsBorderWidth() const { return itemsBorderWidth_; }
  void setItemsBorderWidth(double width) { itemsBorderWidth_ = width; }
  const platform::Color& itemsBorderColor() const { return itemsBorderColor_; }
  void setItemsBorderColor(platform::Color color) { itemsBorderColor_ = color; }
  const platform::Color& itemsBackgroundColor() const { return itemsBackgroundColor_; }
  void setItemsBackgroundColor(platform::Color color) { itemsBackgroundColor_ = color; }

  void awakeFromNib() override;
  void layoutSubviews() override;

 protected:
  /// Styles the selected-segment pill (step 1 to 5 of the layout).
  virtual void styleSelectionIndicator(platform::ImageView& indicator);
  /// The pill inside the platform's placement of the indicator.
  platform::Rect pillBounds(const platform::Rect& placed);

 private:
  double controlBorderWidth_ = 0;  // points
  platform::Color controlBorderColor_ = platform::Color::clear();
  double itemsBorderWidth_ = 0;  // points
  platform::Color itemsBorderColor_ = platform::Color::clear();
  platform::Color itemsBackgroundColor_ = platform::Color::white();
};

}  // namespace korvane
