#pragma once

// OdometerView: a row of one-digit labels that shows a distance like a mechanical counter. The
// last label is the tenths; leading positions without a digit show padding zeros in a dimmer
// colour; when the value changes only the changed digits roll in from the top. It converts
// metres with the distance factor of the units provider its owner hands it, read on every call.
//
// Design note.
//  1. The labels' texts are what shows; waking sets zeros, so the first update compares against
//     them. The last distance asked for is kept to show it again in new units, and the tenths
//     last formatted (ShownDigits) let a distance within the same tenth skip the formatting.
//  2. A text longer than the row of labels shows its lowest digits, like a counter rolling over;
//     a position without an old character counts as changed and is written.
//  3. The last label's colour is the nib's; the others are recoloured on every change.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/shown_digits.hpp"
#include "app/kit/animated.hpp"
#include "app/kit/xib_view.hpp"
#include "platform/ui/label.hpp"

namespace trellium {
class IUnitsProvider;
}  // namespace trellium

namespace korvane {

class OdometerView : public XibView {
 public:
  static constexpr std::string_view kTypeName = "OdometerView";
  /// The roll of a changed digit.
  static constexpr std::string_view kPushTransition = "push";
  static constexpr double kPushDuration = 0.3;  // seconds

  struct DigitsText {
    std::string text;  // exactly one digit (of the locale's script) per label, UTF-8
    int padCount = 0;  // leading padding zeros
  };

  static void registerNib();
  /// Made with its nib and woken: six zeros once it has its units.
  static std::shared_ptr<OdometerView> create(const platform::Rect& frame);

  using XibView::XibView;
  std::string_view typeName() const override { return kTypeName; }

  /// The units the digits are shown in; shows the last distance asked for in them (until then
  /// the labels stay empty).
  void setUnitsProvider(std::shared_ptr<const trellium::IUnitsProvider> units);

  /// Shows `distance` (metres); animated, changed digits roll in.
  void setDistance(double distance, Animated animated);
  /// The digits of `distance` in the user's unit with one fraction digit, in the script the
  /// locale formats numbers with, padded to the labels.
  DigitsText digitsText(double distance) const;
  /// The labels' texts joined.
  std::string currentText() const;

  void awakeFromNib() override;
  void layoutSubviews() override;

  // Outlet collection, left to right.
  std::vector<std::shared_ptr<platform::Label>> labels;

 private:
  /// digitsText of a distance already in the user's unit.
  DigitsText digitsOfShown(double shown) const;

  std::shared_ptr<const trellium::IUnitsProvider> units_;
  double distance_ = 0;  // metres: the last distance asked for
  ShownDigits shownTenths_;
};

}  // namespace korvane
