#pragma once

// GPSSignalLevelView: the small signal indicator of the live screens: up to five bars for a
// good fix, or a caption when the signal is missing or location services are off. It can act
// as a button; its owner handles the press through onTap.
//
// The view asks for the width that shows its bars or its whole caption (sizeThatFits); its
// owner sizes it by that and is asked to lay out again when a new status changes the width.
//
// The look follows the last status given to update(status:); before the first, a placeholder
// view shows the empty bar frame and any other the no-signal caption. Presses do something only
// while isClickable: touch down shows the pressed overlay, a lift inside calls onTap and hides
// it, a drag out hides it.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/kit/xib_view.hpp"
#include "platform/ui/control.hpp"
#include "platform/ui/image_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/stack_view.hpp"
#include "tracking/gps_signal_status.hpp"

namespace korvane {

/// The values the nib sets on the view before it is set up.
struct GPSSignalLevelViewInspectables {
  bool isClickable = false;
  bool isPlaceholder = false;
  bool isCustom = false;
  std::string customBGImageName;
};

class GPSSignalLevelView : public XibView {
 public:
  static constexpr std::string_view kTypeName = "GPSSignalLevelView";
  /// Adds the nib to the app bundle's nibs (AppDelegate::registerWith() calls it, through
  /// registerModuleScenes()).
  static void registerNib();
  /// The grey of the bar frames.
  static constexpr platform::Color kBarFrameColor = platform::Color::rgb(48, 48, 48);

  using Inspectables = GPSSignalLevelViewInspectables;

  using XibView::XibView;
  /// The view with its nib loaded, the nib's inspectable values applied and set up.
  static std::shared_ptr<GPSSignalLevelView> create(const platform::Rect& frame,
                                                    Inspectables inspectables = {});
  std::string_view typeName() const override { return kTypeName; }

  /// Shows `status`; the status shown already only asks the owner for the width it needs.
  void update(const trellium::GPSSignalStatus& status);
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;
  /// Bar i shows exactly when i < count.
  void showBars(int count);
  void applyAppearance();

  bool isClickable = false;
  bool isPlaceholder = false;
  bool isCustom() const { return custom_; }
  void setCustom(bool custom);
  const std::string& customBGImageName() const { return customImageName_; }
  void setCustomBGImageName(std::string name);
  /// The pressed-state overlay (made on first use).
  const std::shared_ptr<platform::Layer>& highlightedLayer();
  std::function<void()> onTap;

  // The press actions the nib connects to the control that covers the view.
  void tap();
  void tapOnControlButtonAction();
  void dragExit();

  void layoutSubviews() override;
  /// As wide as the icon and the bars or the whole caption ask, never below kMinimumWidth; as
  /// tall as asked.
  platform::Size sizeThatFits(platform::Size size) const override;
  static constexpr double kMinimumWidth = 80;  // points: the capsule around the bars

  // Outlets.
  std::weak_ptr<platform::View> standardBGView;
  std::weak_ptr<platform::ImageView> satelliteImageView;
  std::weak_ptr<platform::Label> titleLabel;
  std::weak_ptr<platform::StackView> signalLevelsStackView;
  std::vector<std::shared_ptr<platform::View>> gpsSignalLevelsViewArray;  // weakest first
  std::weak_ptr<platform::ImageView> customBGImageView;
  std::weak_ptr<platform::Control> pressControl;

 private:
  void setUp();
  void show(const trellium::GPSSignalStatus& status);
  void showCaption(std::string text, const platform::DynamicColor& textColor,
                   const platform::DynamicColor& borderColor);
  /// The owner lays the view out again when the content asks for another width.
  void requestFittingWidth();

  std::optional<trellium::GPSSignalStatus> shown_;
  bool custom_ = false;
  std::string customImageName_;
  std::shared_ptr<platform::Layer> highlighted_;
};

}  // namespace korvane
