#pragma once

// DataViewCell: a title over a large value, the tile of the live-trip, GPS-status and trip
// screens. Loaded from the nib "DataViewCell" with itself as owner.
//
// States: enabled (the value in the label gradient colours) <-> disabled (the value in dark
// grey), moved by setDisabled(); setting the state it already has does nothing. The colours
// follow the appearance (light or dark) from set-up on.
// Whether the value may run under the title is two constraint priorities read by the layout:
// the nib's until shouldValueIntersectsWitTitle is first set.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/kit/gradient_label.hpp"
#include "app/kit/xib_view.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layout_constraint.hpp"

namespace korvane {

class DataViewCell : public XibView {
 public:
  static constexpr std::string_view kTypeName = "DataViewCell";
  /// Adds the nib to the app bundle's nibs (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerNib();
  static constexpr float kHighPriority = 750;
  static constexpr float kLowPriority = 250;

  using XibView::XibView;

  /// The tile with its nib loaded and set up.
  static std::shared_ptr<DataViewCell> create(const platform::Rect& frame = {});
  std::string_view typeName() const override { return kTypeName; }

  std::optional<std::string> title() const;
  void setTitle(std::optional<std::string> title);
  platform::AttributedString value() const;
  void setValue(platform::AttributedString value);

  bool isDisabled() const { return disabled_; }
  void setDisabled(bool disabled);
  bool shouldValueIntersectsWitTitle() const { return intersects_; }
  void setShouldValueIntersectsWitTitle(bool intersects);
  /// How many times the value was asked to redraw for a change of state.
  int valueRedrawCount() const { return redraws_; }

  void layoutSubviews() override;
  void didMoveToWindow() override;
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;

  // Weak outlets: the nib's content view owns them.
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<GradientUILabel> valueLabel;
  std::weak_ptr<platform::LayoutConstraint> valueSafeAreaLeadingConstraint;
  std::weak_ptr<platform::LayoutConstraint> valueTitleLeadingConstraint;

 private:
  void setUp();
  /// The value's gradient for the current state in the current appearance.
  void applyValueColors();

  bool disabled_ = false;
  bool intersects_ = true;
  int redraws_ = 0;
};

}  // namespace korvane
