#pragma once

// AnalogSpeedometerView: the dial (AnalogSpeedometerScaleView), an optional small digital speed
// label inside the dial's lower opening and an optional odometer beneath it. When both extras are
// hidden the dial moves down and grows by a fixed offset, through two of its layout constraints,
// to use the free space. The owners decide from the settings and pass plain values.
//
// Design note.
//  1. The dial's place is read from the constraints on every layout pass: its centre moves by
//     the centre constraint's constant and its side grows by the bottom constraint's constant, so
//     its top stays where it is.

#include <memory>
#include <string>
#include <string_view>

#include "app/core/shown_digits.hpp"
#include "app/kit/xib_view.hpp"
#include "app/modules/speedometer/analog_speedometer_scale_view.hpp"
#include "app/modules/speedometer/odometer_view.hpp"
#include "platform/ui/label.hpp"
#include "platform/ui/layout_constraint.hpp"

namespace korvane {

class AnalogSpeedometerView : public XibView {
 public:
  static constexpr std::string_view kTypeName = "AnalogSpeedometerView";

  /// The dial's offset with both extras hidden: 20 points on a phone, 40 on a tablet.
  static double dialOffset(bool tablet) { return tablet ? 40 : 20; }
  /// The smallest power of ten above `maxScaleValue`, at least 10.
  static int speedLabelLimit(int maxScaleValue);

  /// Adds the "_phone" and "_pad" nibs.
  static void registerNib();
  /// Made with the nib of the device family `idiom` and woken.
  static std::shared_ptr<AnalogSpeedometerView> create(const platform::Rect& frame,
                                                       platform::UserInterfaceIdiom idiom);
  /// The units shown, handed on to the parts that draw numbers.
  void setUnitsProvider(std::shared_ptr<const trellium::IUnitsProvider> units);

  AnalogSpeedometerView(const platform::Rect& frame, platform::UserInterfaceIdiom idiom)
      : XibView(frame), idiom_(idiom) {}
  std::string_view typeName() const override { return kTypeName; }
  std::shared_ptr<platform::View> loadViewFromNib() override;

  /// What the dial shows.
  struct Appearance {
    int maxScaleValue = 0;  // the scale's top value, in the units shown
    std::string unitText;
    bool showsSpeed = false;  // the speed label below the needle
    bool showsOdometer = false;
    bool operator==(const Appearance&) const = default;
  };
  void configure(const Appearance& appearance);
  /// The small label's text for `speed` (metres per second), capped just below the power of ten
  /// above the dial's top value; formatted only when its digits change.
  void setSpeedText(int maxScaleValue, double speed);

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Outlets.
  std::weak_ptr<AnalogSpeedometerScaleView> scaleView;
  std::weak_ptr<OdometerView> odometerView;
  std::weak_ptr<platform::View> speedView;
  std::weak_ptr<platform::Label> speedLabel;
  std::shared_ptr<platform::LayoutConstraint> scaleCenterConstraint;
  std::shared_ptr<platform::LayoutConstraint> scaleBottomConstraint;  // may be absent

 private:
  platform::UserInterfaceIdiom idiom_;  // whose nib and dial offset
  std::shared_ptr<const trellium::IUnitsProvider> units_;
  ShownDigits shownSpeed_;  // the small label's
};

}  // namespace korvane
