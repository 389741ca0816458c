#pragma once

// DigitalSpeedometerView: the speed as a large glowing number, the unit beside it and an optional
// odometer. With the decimal point on, the separator and the tenths digit take a second colour.
// The fonts and colours come from the nib; the view reads them back from its labels when it
// builds the attributed texts. Speeds are converted with the units provider its owner hands it,
// read on every call.
//
// Design note.
//  1. lastSpeedValue is the speed last shown, written by the owners, so that a change of the
//     decimal setting redraws the same speed at once.
//  2. showSpeed() formats only when the shown digits change (ShownDigits); every other path
//     that draws the number draws it whole and forgets them.

#include <memory>
#include <string>
#include <string_view>

#include "app/core/shown_digits.hpp"
#include "app/kit/xib_view.hpp"
#include "app/modules/speedometer/odometer_view.hpp"
#include "platform/graphics/attributed_string.hpp"
#include "platform/ui/label.hpp"

namespace korvane {

class DigitalSpeedometerView : public XibView {
 public:
  static constexpr std::string_view kTypeName = "DigitalSpeedometerView";

  /// Adds the "_phone" and "_pad" nibs.
  static void registerNib();
  /// Made with the nib of the device family `idiom` and woken.
  static std::shared_ptr<DigitalSpeedometerView> create(const platform::Rect& frame,
                                                        platform::UserInterfaceIdiom idiom);
  /// The units shown, handed on to the odometer; shows the last speed in them (until then the
  /// number stays empty).
  void setUnitsProvider(std::shared_ptr<const trellium::IUnitsProvider> units);

  DigitalSpeedometerView(const platform::Rect& frame, platform::UserInterfaceIdiom idiom)
      : XibView(frame), idiom_(idiom) {}
  std::string_view typeName() const override { return kTypeName; }
  std::shared_ptr<platform::View> loadViewFromNib() override;

  /// What the readout shows.
  struct Appearance {
    std::string unitText;
    bool showsDecimalPoint = false;  // one decimal of the speed
    bool showsOdometer = false;
    bool operator==(const Appearance&) const = default;
  };
  void configure(const Appearance& appearance);
  /// The number of `speed` (metres per second) with its glow.
  platform::AttributedString speedText(double speed) const;
  /// Shows `speed` (metres per second) as lastSpeedValue; the number is redrawn only when its
  /// digits change.
  void showSpeed(double speed);
  void setUnitText(const std::string& text);
  bool showDecimalPoint() const { return showDecimalPoint_; }

  void awakeFromNib() override;
  void traitCollectionDidChange(const platform::TraitCollection& previous) override;
  void layoutSubviews() override;

  double lastSpeedValue = 0;  // metres per second

  // Outlets.
  std::weak_ptr<platform::Label> speedValueLabel;
  std::weak_ptr<platform::Label> speedUnitLabel;
  std::weak_ptr<OdometerView> odometerView;

 private:
  /// Draws lastSpeedValue whole.
  void redrawSpeed();

  platform::UserInterfaceIdiom idiom_;  // whose nib
  std::string unitText_;
  bool showDecimalPoint_ = false;
  ShownDigits shownDigits_;
  std::shared_ptr<const trellium::IUnitsProvider> units_;
};

}  // namespace korvane
